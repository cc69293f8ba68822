-- Reads a file through one url and writes what it read through another; returns the length
-- read and "the result" after the read and after the write.
function copyUrl pFrom, pTo
   put url pFrom into tText
   put the result into tReadResult
   put tText into url pTo
   return length(tText) & "|" & tReadResult & "|" & the result
end copyUrl

-- "The result" after reading the url, and the length of the text read.
function textOf pUrl
   put url pUrl into tText
   return the result & "|" & length(tText)
end textOf

-- Secure mode refuses file urls with the disk-access error, in every form that reaches them.
function forbidden pUrl
   set the securemode to true
   try
      put url pUrl into tText
   catch tError
      put item 1 of line 1 of tError into tRead
   end try
   try
      put "x" into url pUrl
   catch tError
      put item 1 of line 1 of tError into tWrite
   end try
   try
      put "x" after url pUrl
   catch tError
      put item 1 of line 1 of tError into tAfter
   end try
   try
      put line 1 of url pUrl into tLine
   catch tError
      put item 1 of line 1 of tError into tChunk
   end try
   return tRead & "|" & tWrite & "|" & tAfter & "|" & tChunk & "|" & length(tText)
end forbidden

-- The result and the length read through urls that are no file urls.
function notFile pUrl
   put "before" into tText
   put url pUrl into tText
   return the result & "|" & length(tText)
end notFile

function resourceFile pPath
   put url ("resfile:" & pPath) into tText
   return the result
end resourceFile
