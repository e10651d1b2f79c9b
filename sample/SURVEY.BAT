# SURVEY, a child door whose questionnaire (DOORS.DEF field 3) runs first: its first answer
# comes as the second argument.
stty opost onlcr 2>/dev/null
printf '\r\nYou answered: %s\r\n' "$2"
