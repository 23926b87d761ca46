-- What the update changes, read before and after a demo run.
select metka, EditName1, EditName2 from sprRashWin where metka = 'ver'
select count(*) AS rows_named_dash from sprField where NameRasdel = '-'
select NameRasdel, Field0, Field1, Field6, Field11, Field16, Field18, Field26, Field27, Field28 from sprField where NameRasdel = 'asM1'
select NameRasdel, Field0, Field1, Field6, Field11, Field16, Field18, Field26, Field27, Field28 from sprField where NameRasdel = 'asG1'
select NameRasdel, Field18, Field19, Field20, Field21, Field22 from sprField where NameRasdel = 'asuM'
select OBJECT_ID(N'dbo.urSuGbDP', 'P') AS urSuGbDP, OBJECT_ID(N'dbo.saNpGbDP', 'P') AS saNpGbDP, OBJECT_ID(N'dbo.RmsMgfGbDP', 'P') AS RmsMgfGbDP, OBJECT_ID(N'dbo.aSuGbDP', 'P') AS aSuGbDP, OBJECT_ID(N'dbo.aNpGbDP', 'P') AS aNpGbDP, OBJECT_ID(N'dbo.aDsuGbDP', 'P') AS aDsuGbDP, OBJECT_ID(N'dbo.aDimGbDP', 'P') AS aDimGbDP
