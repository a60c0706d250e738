/* A library, built only for the tests, whose macro and filter entry points
 * report the largest function count there is. The hosts must refuse it with
 * a message before they ask for any function or call init. Written in C, like
 * the plug-ins of other languages it stands for. */

#include "kaldroplugin.h"

#include <stdlib.h>

/* Never to be called: the host refuses the plug-in before it would. */
static void init(PLUGININIT* data)
{
    (void)data;
    abort();
}

static void getInfo(PLUGININFO* info)
{
    (void)info;
    abort();
}

static void finish(void) {}

static const char16_t* paramDialog(MACPLUGINCOMMAND* command, PLUGINBOUNDS* bounds)
{
    (void)command;
    (void)bounds;
    return 0;
}

static const char16_t* macExecute(MACPLUGINPARAM* param)
{
    (void)param;
    return u"huge";
}

static const char16_t* filExecute(FILPLUGINPARAM* param)
{
    (void)param;
    return u"huge";
}

KALDRO_PLUGIN_EXPORT int32_t macPlugin(MACPLUGINTABLE* table)
{
    table->count = INT32_MAX;
    table->macInit = &init;
    table->macGetInfo = &getInfo;
    table->macParamDialog = &paramDialog;
    table->macExecute = &macExecute;
    table->macFinish = &finish;
    return KALDRO_PLUGIN_RESULT;
}

KALDRO_PLUGIN_EXPORT int32_t filPlugin(FILPLUGINTABLE* table)
{
    table->count = INT32_MAX;
    table->filInit = &init;
    table->filGetInfo = &getInfo;
    table->filExecute = &filExecute;
    table->filFinish = &finish;
    return KALDRO_PLUGIN_RESULT;
}
