
GO

Update sprRashWin 
set EditName2='' 
where metka='ver'
GO


##END##



