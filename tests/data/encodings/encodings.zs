-- Handlers the reference checks of tests/scripts/encodings-test call: data goes in and out
-- as hexadecimal text.

function hexOf pData
   get binaryDecode("H*", pData, tHex)
   return tHex
end hexOf

function dataOf pHex
   return binaryEncode("H*", pHex)
end dataOf

-- For each length, the bytes (i * 131 + 7) mod 256 digested by every algorithm.
on digests pLengths
   repeat for each item tLength in pLengths
      put empty into tData
      repeat with i = 0 to tLength - 1
         put binaryEncode("C", (i * 131 + 7) mod 256) after tData
      end repeat
      repeat for each item tType in "md5,sha-1,sha-224,sha-256,sha-384,sha-512,sha3-224,sha3-256,sha3-384,sha3-512"
         put tType & "," & tLength & "," & hexOf(messageDigest(tData, tType))
      end repeat
   end repeat
end digests

-- Each parameter "LETTER:VALUE" encoded alone.
on encodeNumbers
   repeat with i = 1 to the paramCount
      put param(i) into tCase
      set the itemDelimiter to ":"
      put hexOf(binaryEncode(item 1 of tCase, item 2 of tCase))
   end repeat
end encodeNumbers

-- Each parameter "LETTER:HEX" decoded alone.
on decodeNumbers
   repeat with i = 1 to the paramCount
      put param(i) into tCase
      set the itemDelimiter to ":"
      get binaryDecode(item 1 of tCase, dataOf(item 2 of tCase), tValue)
      put tValue
   end repeat
end decodeNumbers

-- The native text of each hexadecimal parameter, url encoded.
on urlEncodeHex
   repeat with i = 1 to the paramCount
      put urlEncode(dataOf(param(i)))
   end repeat
end urlEncodeHex

on compressHex pHex
   put hexOf(compress(dataOf(pHex)))
end compressHex

on decompressHex pHex
   put hexOf(decompress(dataOf(pHex)))
end decompressHex

on base64Hex pHex
   put base64encode(dataOf(pHex))
end base64Hex

on nameUuids pNamespace, pName
   put uuid("md5", pNamespace, pName)
   put uuid("sha1", pNamespace, pName)
end nameUuids
