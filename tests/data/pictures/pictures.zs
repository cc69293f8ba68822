-- Images written to files and variables in the picture formats, and files read in as images,
-- for the pictures-test script to check with outside tools.

function hex pData
   get binaryDecode("H*", pData, tHex)
   return tHex
end hex

-- Red, green, blue / black, grey, white; the blue pixel transparent.
on makePicture
   create image "I"
   set the rect of image "I" to "10,10,13,12"
   set the imageData of image "I" to binaryEncode("H*", "00FF00000000FF00000000FF000000000080808000FFFFFF")
   set the alphaData of image "I" to binaryEncode("H*", "FFFF00FFFFFF")
end makePicture

on writeFiles pDir
   makePicture
   export image "I" to file pDir & "/i.bmp" as bmp
   export image "I" to file pDir & "/i.png" with mask pDir & "/i.pbm" as png
   export image "I" to file pDir & "/i.ppm" as ppm
   export image "I" to file pDir & "/i.jpg" as jpeg
   export image "I" to file pDir & "/i2.gif" as gif with 2 color palette
   export image "I" to file pDir & "/i16.gif" as gif with 16 color optimized palette
   export image "I" to file pDir & "/iweb.gif" as gif with standard palette
   export image "I" to file pDir & "/ipal.png" as png with palette "255,0,0" & return & "0,0,0"
   export image "I" to tData as raw
   put tData into url ("binfile:" & pDir & "/i.raw")
   repeat for each item tOrder in "argb,abgr,rgba,bgra"
      do "export image" && quote & "I" & quote && "to tData as raw" && tOrder
      put tData into url ("binfile:" & pDir & "/i." & tOrder)
   end repeat
   export image "I" to tData as png
   put tData into url ("binfile:" & pDir & "/var.png")
end writeFiles

-- Files made by other programs come in as images: their pixels, names and masks.
on readFiles pDir
   repeat for each line tLine in pDir
      put empty into tMask
      if the number of items of tLine > 1 then put item 2 of tLine into tMask
      if tMask is empty then
         import paint from file item 1 of tLine
      else
         import paint from file item 1 of tLine with mask tMask
      end if
      put the width of it & "x" & the height of it && hex(the imageData of it) && hex(the alphaData of it)
   end repeat
end readFiles
