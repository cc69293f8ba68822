-- Handlers the reference checks of tests/scripts/files-test call: text goes out as the hex of
-- its UTF-8 bytes, so every character survives the trip.

function hexOf pText
   put empty into tHex
   get binaryDecode("H*", textEncode(pText, "UTF-8"), tHex)
   return tHex
end hexOf

-- The whole file read in the encoding named ("" lets its byte-order mark decide).
on readText pPath, pEncoding
   if pEncoding is empty then
      open file pPath for read
   else
      open file pPath for pEncoding read
   end if
   read from file pPath until eof
   put the result into tResult
   put hexOf(it) & "," & tResult
   close file pPath
end readText

-- The text (given as UTF-8 hex) written in the encoding named.
on writeText pPath, pEncoding, pHex
   open file pPath for pEncoding write
   write textDecode(binaryEncode("H*", pHex), "UTF-8") to file pPath
   put the result
   close file pPath
end writeText

-- Count elements of the unit, as the comma list the reader makes.
on readUnits pPath, pCount, pUnit
   open file pPath for binary read
   do "read from file pPath for pCount" && pUnit
   put it & "|" & the result
   close file pPath
end readUnits

-- Count numbers of the unit written, one comma list.
on writeUnits pPath, pUnit, pNumbers
   open file pPath for binary write
   do "write pNumbers to file pPath as" && pUnit
   put the result
   close file pPath
end writeUnits

-- The folder's detailed listing in both forms.
on listing pFolder
   put files(pFolder, "detailed")
   put "--"
   put files(pFolder, "detailed-utf8")
end listing

-- A line to standard output, then the result of that write on standard error.
on writeStandard
   write "line" & return to stdout
   write the result & return to stderr
end writeStandard
