/* A library, built only for the host tests, whose entry points fill their
 * tables but answer something other than the agreed result: the hosts must
 * leave it out and unload it. Written in C, so that the interface header is
 * compiled as C too. */

#include "kaldroplugin.h"

static void init(PLUGININIT* data)
{
    (void)data;
}

static void finish(void) {}

static void getInfo(PLUGININFO* info)
{
    (void)info;
}

static const char16_t* paramDialog(MACPLUGINCOMMAND* command, PLUGINBOUNDS* bounds)
{
    (void)command;
    (void)bounds;
    return 0;
}

static const char16_t* macExecute(MACPLUGINPARAM* param)
{
    (void)param;
    return u"bad";
}

static const char16_t* filExecute(FILPLUGINPARAM* param)
{
    (void)param;
    return u"bad";
}

KALDRO_PLUGIN_EXPORT int32_t macPlugin(MACPLUGINTABLE* table)
{
    table->count = 1;
    table->macInit = &init;
    table->macGetInfo = &getInfo;
    table->macParamDialog = &paramDialog;
    table->macExecute = &macExecute;
    table->macFinish = &finish;
    return KALDRO_PLUGIN_RESULT + 1;
}

KALDRO_PLUGIN_EXPORT int32_t filPlugin(FILPLUGINTABLE* table)
{
    table->count = 1;
    table->filInit = &init;
    table->filGetInfo = &getInfo;
    table->filExecute = &filExecute;
    table->filFinish = &finish;
    return 0;
}
