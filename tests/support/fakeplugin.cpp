// A small plug-in of every kind, built only for the host tests. Copied under
// several file names into a test folder, it stands for third-party plug-ins;
// its macros and filters have settings, its archives none.

#include "kaldroplugin.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

void copyText(char16_t* buffer, std::size_t units, std::u16string_view text) {
    const std::size_t length = text.size() < units ? text.size() : units - 1;
    text.copy(buffer, length);
    buffer[length] = 0;
}

void init(PLUGININIT*) {}
void finish() {}

// The settings callbacks note their calls in the file named by
// KALDRO_FAKE_SETUP_LOG: the kind and the window bounds handed over.
void noteSetup(const char* kind, const PLUGINBOUNDS* bounds) {
    const char* log = std::getenv("KALDRO_FAKE_SETUP_LOG");
    if (!log || !bounds)
        return;
    if (std::FILE* file = std::fopen(log, "a")) {
        std::fprintf(file, "%s %d %d %d %d\n", kind, bounds->left, bounds->top, bounds->width,
                     bounds->height);
        std::fclose(file);
    }
}

void macSetup(PLUGINBOUNDS* bounds) {
    noteSetup("macro", bounds);
}

void filSetup(PLUGINBOUNDS* bounds) {
    noteSetup("filter", bounds);
}

void getInfo(PLUGININFO* info) {
    copyText(info->nameBuffer, KALDRO_PLUGIN_NAME_UNITS, u"fake");
    copyText(info->descBuffer, KALDRO_PLUGIN_INFO_UNITS, u"fake function");
}

const char16_t* paramDialog(MACPLUGINCOMMAND*, PLUGINBOUNDS*) {
    return nullptr;
}

const char16_t* macExecute(MACPLUGINPARAM*) {
    return u"fake";
}

const char16_t* filExecute(FILPLUGINPARAM*) {
    return u"fake";
}

int32_t findFirst(const char16_t*, ARCFINDDATA*) {
    return 1;
}

int32_t findNext(ARCFINDDATA*) {
    return 1;
}

void findClose(ARCFINDDATA*) {}

int32_t rename(const char16_t*, int32_t, ARCRENAMEITEM*, int32_t, int32_t, ARCPROGRESSPROC) {
    return 1;
}

} // namespace

KALDRO_PLUGIN_EXPORT int32_t macPlugin(MACPLUGINTABLE* table) {
    table->count = 1;
    table->macInit = &init;
    table->macGetInfo = &getInfo;
    table->macSetup = &macSetup;
    table->macParamDialog = &paramDialog;
    table->macExecute = &macExecute;
    table->macFinish = &finish;
    copyText(table->nameBuffer, KALDRO_PLUGIN_NAME_UNITS, u"Fake macros");
    copyText(table->infoBuffer, KALDRO_PLUGIN_INFO_UNITS, u"test");
    return KALDRO_PLUGIN_RESULT;
}

KALDRO_PLUGIN_EXPORT int32_t filPlugin(FILPLUGINTABLE* table) {
    table->count = 1;
    table->filInit = &init;
    table->filGetInfo = &getInfo;
    table->filSetup = &filSetup;
    table->filExecute = &filExecute;
    table->filFinish = &finish;
    copyText(table->nameBuffer, KALDRO_PLUGIN_NAME_UNITS, u"Fake filters");
    copyText(table->infoBuffer, KALDRO_PLUGIN_INFO_UNITS, u"test");
    return KALDRO_PLUGIN_RESULT;
}

KALDRO_PLUGIN_EXPORT int32_t arcPlugin(ARCPLUGINTABLE* table) {
    copyText(table->extBuffer, KALDRO_ARC_EXT_UNITS, u".fake");
    table->arcInit = &init;
    table->arcFindFirst = &findFirst;
    table->arcFindNext = &findNext;
    table->arcFindClose = &findClose;
    table->arcRename = &rename;
    table->arcFinish = &finish;
    copyText(table->nameBuffer, KALDRO_PLUGIN_NAME_UNITS, u"Fake archives");
    copyText(table->infoBuffer, KALDRO_PLUGIN_INFO_UNITS, u"test");
    return KALDRO_PLUGIN_RESULT;
}
