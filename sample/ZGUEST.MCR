0/M
| The guest book: typed at the MAIN prompt (no command begins with Z), it asks three
| questions, adds the answers to GUESTS.CSV under the append lock, and lists the book.
{*1Welcome to the guest book, {FN!
{1 Your name
{2 Where are you calling from
{NV 1 10
{3 Rate this board from 1 to 10
{>> C:\GUESTS.CSV
"[1]","[2]",[3]
{END
{*1Thank you. The guest book so far:
{M!ZLIST
