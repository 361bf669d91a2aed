#pragma once
// Mends the node records of a binary Filmbox file as the library's writer
// leaves them.
//
// A binary Filmbox file is a header (the magic text and a uint32 version),
// a list of node records, a null record that ends that list, and a footer.
// A node record is its end offset (the file position after it), its number
// of properties, the byte length of its properties, a one-byte name length,
// the name, the properties and then its nested node list. The three numbers
// are uint32 below version 7500 and uint64 from 7500 on, so a null record
// (the record header with every byte zero) is 13 or 25 bytes. Readers
// require a nested list to end with a null record; the Assimp 5.2.5 writer
// leaves those out (with end offsets that are right for what it did write),
// which makes its files unreadable everywhere.
//
// The mend re-lays the records: each record keeps its name and property
// bytes as written, and its nested list is followed by a null record. As
// the format's own tools write them, a record with neither properties nor
// nested records and every object of the "Objects" list get an empty nested
// list too (a null record alone): readers take an object without one (an
// animation layer, say) for malformed and drop it. The end offsets are
// recomputed, and the footer's padding is laid out again for the new length
// (the footer's fixed parts are kept).
// A list that already ends with its null record is taken as it is, so a
// sound file stays sound.

#include <cstdint>
#include <vector>

// Mends bytes in place; false (bytes unchanged) when they are not a binary
// Filmbox file whose records nest within each other and the file.
bool MendFbxNodeRecords(std::vector<uint8_t>& bytes);
