0
| Types RULES.TXT page by page.
{*F C:\RULES.TXT
{M@
