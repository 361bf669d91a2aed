#pragma once
// Helpers for the record tests of serializable model classes: the bytes a
// record stores, and loading a record under a chosen schema through the
// archive's class declaration.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/Archive.h"

// The record bytes obj stores, without any class tag.
inline std::vector<uint8_t> StoreRecord(CObject& obj)
{
    std::vector<uint8_t> bytes;
    CArchive ar(bytes);
    obj.Serialize(ar);
    return bytes;
}

// A new object of a class seen for the first time: the class declaration
// with the given schema, then the record.
inline std::vector<uint8_t> DeclaredObject(const char* className, uint16_t schema,
                                           const std::vector<uint8_t>& record)
{
    std::vector<uint8_t> bytes;
    CArchive ar(bytes);
    ar << static_cast<uint16_t>(0xFFFF) << schema << static_cast<uint16_t>(std::strlen(className));
    ar.WriteBytes(className, std::strlen(className));
    ar.WriteBytes(record.data(), record.size());
    return bytes;
}

// Loads one object of class T and checks that its record was read to the end.
template <class T>
std::unique_ptr<T> LoadObject(const std::vector<uint8_t>& bytes)
{
    CArchive ar(bytes.data(), bytes.size());
    std::unique_ptr<T> obj(static_cast<T*>(ar.ReadObject(&T::classInfo, true)));
    EXPECT_EQ(ar.BytesLeft(), 0u) << "record not read to its end";
    return obj;
}

// Stores obj as the program writes it (current schema) and loads it back.
template <class T>
std::unique_ptr<T> RoundTrip(const T& obj)
{
    std::vector<uint8_t> bytes;
    {
        CArchive ar(bytes);
        ar.WriteObject(&obj);
    }
    return LoadObject<T>(bytes);
}
