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

function forbidden pUrl
   set the securemode to true
   put url pUrl into tText
   put the result into tRead
   put "x" into url pUrl
   return tRead & "|" & the result & "|" & length(tText)
end forbidden

function resourceFile pPath
   put url ("resfile:" & pPath) into tText
   return the result
end resourceFile
