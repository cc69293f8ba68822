-- Opens a HyperCard stack file by name (with messages locked: some carry old scripts that
-- copy themselves) and tells what the import made of it.
function openStack pPath
   lock messages
   go stack pPath
   put the result into tResult
   return tResult & "|" & the short name of this stack & "|" & the number of cards of this stack & "|" & the id of this card & "|" & the hcImportStat
end openStack
