#pragma once

// A fake ".zip" archive plug-in bound through the archive host's test seam:
// the tests set what it lists and how often it answers "busy".

#include "kaldroplugin.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct FakeEntry {
    std::u16string name;
    uint32_t size = 0;
    bool folder = false;
    std::u16string time = u"2021/02/03 04:05:06";
    std::u16string attributes = u"---A";
};

struct FakeArchive {
    int busyAnswers = 0; // arcFindFirst answers "busy" this many times first
    int failure = 0;     // non-zero: arcFindFirst answers this instead of listing
    std::vector<FakeEntry> entries;
    int firstCalls = 0;
    int closes = 0;
    size_t next = 0;
};
inline FakeArchive fake;

inline void fakeFill(ARCFINDDATA* data, const FakeEntry& entry) {
    const size_t length = std::min<size_t>(entry.name.size(), KALDRO_ARC_NAME_UNITS - 1);
    std::memcpy(data->nameBuffer, entry.name.data(), length * sizeof(char16_t));
    data->nameBuffer[length] = 0;
    data->size = entry.size;
    char16_t time[KALDRO_ARC_TIME_UNITS] = {};
    entry.time.copy(time, KALDRO_ARC_TIME_UNITS - 1);
    std::memcpy(reinterpret_cast<char*>(data) + offsetof(ARCFINDDATA, time), time, sizeof time);
    char16_t attributes[KALDRO_ARC_ATTR_UNITS] = {};
    entry.attributes.copy(attributes, KALDRO_ARC_ATTR_UNITS);
    std::memcpy(reinterpret_cast<char*>(data) + offsetof(ARCFINDDATA, attributes), attributes,
                sizeof attributes);
    data->kind = entry.folder ? KALDRO_ARC_KIND_FOLDER : u'F';
}

inline int32_t fakeFirst(const char16_t*, ARCFINDDATA* data) {
    ++fake.firstCalls;
    if (fake.busyAnswers > 0) {
        --fake.busyAnswers;
        return KALDRO_ARC_BUSY;
    }
    if (fake.failure != 0)
        return fake.failure;
    if (fake.entries.empty())
        return 1;
    fakeFill(data, fake.entries[0]);
    fake.next = 1;
    return KALDRO_ARC_FOUND;
}

inline int32_t fakeNext(ARCFINDDATA* data) {
    if (fake.next >= fake.entries.size())
        return 1;
    fakeFill(data, fake.entries[fake.next++]);
    return KALDRO_ARC_FOUND;
}

inline void fakeClose(ARCFINDDATA*) {
    ++fake.closes;
}
inline int32_t fakeRename(const char16_t*, int32_t, ARCRENAMEITEM*, int32_t, int32_t, ARCPROGRESSPROC) {
    return KALDRO_ARC_RENAME_OK;
}
inline void fakeInit(PLUGININIT*) {}
inline void fakeFinish() {}

inline int32_t fakeZipEntry(ARCPLUGINTABLE* table) {
    std::memcpy(table->extBuffer, u".zip", 5 * sizeof(char16_t));
    table->arcInit = &fakeInit;
    table->arcFindFirst = &fakeFirst;
    table->arcFindNext = &fakeNext;
    table->arcFindClose = &fakeClose;
    table->arcRename = &fakeRename;
    table->arcFinish = &fakeFinish;
    return KALDRO_PLUGIN_RESULT;
}
