0/M
| An answer macro: it answers the MAIN prompt with P, as the caller would, and then
| the questions that follow with its next lines.
{EN
P
