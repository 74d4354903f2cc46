#pragma once

#include <ostream>
#include <string>

// Prints the saved records of a data folder as one JSON object
// {"gameSaveData": {...}, "levelSaveData": {...}, "playerInfoSaveData": {...}}, each record as the
// game would load it (a record with nothing usable stored shows its defaults; impossible values
// are shown brought into range). Reserved fields are left out. Opens the folder's settings store
// read-only: nothing in the folder changes. A folder that does not exist shows the defaults the
// game would start with. Returns 0, or 1 with a message on stderr when something other than a
// folder is in the way or the store cannot be read.
int printRecordsJson(std::ostream& out, const std::string& dataDir);
