-- Handlers the reference checks of tests/scripts/encodings-test call: data goes in and out
-- as hexadecimal text.

function hexOf pData
   put empty into tHex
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

-- A cipher over hexadecimal data: "it" as hexadecimal text, then the result. An empty salt or
-- iv parameter leaves it out.
on cipherHex pDirection, pCipher, pHex, pKind, pSecret, pSalt, pIv, pBits
   put dataOf(pHex) into tData
   if pBits is empty then put 0 into pBits
   if pKind is "key" then
      if pIv is empty then
         do pDirection && "tData using pCipher with key pSecret at pBits bit"
      else
         do pDirection && "tData using pCipher with key pSecret and iv dataOf(pIv) at pBits bit"
      end if
   else if pSalt is empty then
      do pDirection && "tData using pCipher with password pSecret at pBits bit"
   else
      do pDirection && "tData using pCipher with password pSecret and salt dataOf(pSalt)"
   end if
   put the result into tResult
   put hexOf(it)
   put tResult
end cipherHex

-- RSA over hexadecimal data with the key in a file.
on rsaHex pDirection, pWhich, pHex, pKeyFile, pPassphrase
   put url ("file:" & pKeyFile) into tKey
   put dataOf(pHex) into tData
   if pWhich is "public" then
      do pDirection && "tData using rsa with public key tKey and passphrase pPassphrase"
   else
      do pDirection && "tData using rsa with private key tKey and passphrase pPassphrase"
   end if
   put the result into tResult
   put hexOf(it)
   put tResult
end rsaHex

-- The cipher list after the result in brackets.
on cipherList
   put the cipherNames into tList
   put "[" & the result & "]"
   put tList
end cipherList

-- What the calls that need the library answer without it, one line each.
on withoutLibrary
   encrypt "x" using "aes-128-cbc" with password "p"
   put "[" & it & "|" & the result & "]"
   encrypt "x" using rsa with public key "k"
   put "[" & it & "|" & the result & "]"
   put "[" & the cipherNames & "|" & the result & "]"
   try
      get randomBytes(4)
   catch tError
      put item 1 of line 1 of tError
   end try
end withoutLibrary

-- The calls a file lists, one a line: a handler's name and its arguments, separated by tabs.
on batch pFile
   put url ("file:" & pFile) into tCalls
   set the itemDelimiter to tab
   repeat for each line tCall in tCalls
      put item 1 of tCall into tCommand
      repeat with i = 2 to the number of items of tCall
         if i > 2 then put "," after tCommand
         put space & quote & item i of tCall & quote after tCommand
      end repeat
      do tCommand
   end repeat
end batch
