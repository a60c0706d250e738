// A library, built only for the host tests, whose entry points fill their
// tables but answer something other than the agreed result: the hosts must
// leave it out and unload it.

#include "kaldroplugin.h"

namespace {

void init(PLUGININIT*) {}
void finish() {}
void getInfo(PLUGININFO*) {}

const char16_t* paramDialog(MACPLUGINCOMMAND*, PLUGINBOUNDS*) {
    return nullptr;
}

const char16_t* macExecute(MACPLUGINPARAM*) {
    return u"bad";
}

const char16_t* filExecute(FILPLUGINPARAM*) {
    return u"bad";
}

} // namespace

KALDRO_PLUGIN_EXPORT int32_t macPlugin(MACPLUGINTABLE* table) {
    table->count = 1;
    table->macInit = &init;
    table->macGetInfo = &getInfo;
    table->macParamDialog = &paramDialog;
    table->macExecute = &macExecute;
    table->macFinish = &finish;
    return KALDRO_PLUGIN_RESULT + 1;
}

KALDRO_PLUGIN_EXPORT int32_t filPlugin(FILPLUGINTABLE* table) {
    table->count = 1;
    table->filInit = &init;
    table->filGetInfo = &getInfo;
    table->filExecute = &filExecute;
    table->filFinish = &finish;
    return 0;
}
