0
| Lists GUESTS.CSV through a template, three fields a record, one record a page.
{<< C:\GUESTS.CSV /F 3 - /1
  [1] from [2] gave it [3]
{END
{M@
