/*
 * KALDRO plug-in interface.
 *
 * KALDRO is extended by three kinds of plug-in, each a shared library in the
 * program's folder:
 *   mac_*.so  macro plug-ins: the functions behind the command letters of
 *             macro formats;
 *   fil_*.so  filter plug-ins: the filters of filter chains;
 *   arc_*.so  archive plug-ins: list and rename the entries of archives.
 * A file ending in ".~so" is a disabled plug-in and is not loaded.
 *
 * Each library exports one entry point with C linkage and default visibility
 * (macPlugin, filPlugin or arcPlugin). The host calls it with a pointer to the
 * kind's table, in which the host has set the buffer pointers and nothing
 * else; the plug-in fills every other field, writes a text into every buffer
 * of the table and returns KALDRO_PLUGIN_RESULT (5002). Any other result makes
 * the host unload the library and skip it.
 *
 * Every later exchange goes through the callbacks of the table and the
 * records below. All records are byte-packed and little-endian; the field
 * order and types are fixed. Pointers are native (8 bytes on x86-64); the
 * static assertions at the end pin the x86-64 sizes and offsets. Every text
 * is a NUL-terminated array of UTF-16 units (char16_t).
 *
 * Ownership:
 *  - A host buffer is memory of the host that the plug-in fills with a text.
 *    Its size in units (NUL included) is given by the constants below; the
 *    plug-in must keep every text within it.
 *  - A text that a callback returns belongs to the plug-in and must stay
 *    valid until the plug-in's next call; the host copies it at once. A null
 *    result counts as "".
 *  - Texts and records that the host passes are valid for the duration of
 *    the call only.
 *
 * Every call into a plug-in comes from the host's user-interface thread, one
 * at a time.
 */
#ifndef KALDRO_PLUGIN_API_KALDROPLUGIN_H
#define KALDRO_PLUGIN_API_KALDROPLUGIN_H

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#ifdef __cplusplus
#define KALDRO_PLUGIN_EXTERN_C extern "C"
#else
#define KALDRO_PLUGIN_EXTERN_C
#endif

/* Marks a plug-in's entry point: C linkage, visible from the library. */
#define KALDRO_PLUGIN_EXPORT KALDRO_PLUGIN_EXTERN_C __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Constants ---------------------------------------------------------- */

/* Result of an entry point that has filled its table. */
#define KALDRO_PLUGIN_RESULT 5002

/* Names of the entry points. */
#define KALDRO_MAC_ENTRY "macPlugin"
#define KALDRO_FIL_ENTRY "filPlugin"
#define KALDRO_ARC_ENTRY "arcPlugin"

/* Sizes of host buffers and fixed text fields, in UTF-16 units, NUL included. */
#define KALDRO_PLUGIN_NAME_UNITS 128 /* table nameBuffer, PLUGININFO.nameBuffer */
#define KALDRO_PLUGIN_INFO_UNITS 128 /* table infoBuffer, PLUGININFO.descBuffer */
#define KALDRO_ARC_EXT_UNITS 16      /* ARCPLUGINTABLE.extBuffer */
#define KALDRO_ARC_NAME_UNITS 256    /* ARCFINDDATA.nameBuffer */
#define KALDRO_ARC_TIME_UNITS 20     /* ARCFINDDATA.time */
#define KALDRO_ARC_ATTR_UNITS 4      /* ARCFINDDATA.attributes (no NUL needed) */
#define KALDRO_FIL_OPTION_UNITS 8    /* FILPLUGINPARAM.options */
#define KALDRO_FIL_OPTION_LETTERS 5  /* units of FILPLUGINPARAM.options written */

/* Results of arcFindFirst / arcFindNext. */
#define KALDRO_ARC_FOUND 0 /* an entry was filled */
#define KALDRO_ARC_BUSY 2  /* arcFindFirst only: the archive is busy, try again */
/* Any other value: nothing (more) to list; no listing is open. */

/* Result of arcRename on success; any other value is a failure. */
#define KALDRO_ARC_RENAME_OK 0

/* ARCFINDDATA.kind of a folder; any other unit is a file. */
#define KALDRO_ARC_KIND_FOLDER u'D'

#pragma pack(push, 1)

/* ---- Shared records ----------------------------------------------------- */

/* Argument of macInit, filInit and arcInit. */
typedef struct PLUGININIT {
    void* hostWindow;           /* opaque handle of the host's main window (may be null) */
    const char16_t* iniPath;    /* full path of the host's settings file, "" when none */
    const char16_t* pluginName; /* the plug-in's file name without extension, e.g. fil_KALDRO */
} PLUGININIT;

/* Argument of macGetInfo and filGetInfo. The two buffers are the same as
 * the table's nameBuffer and infoBuffer. */
typedef struct PLUGININFO {
    int32_t index;        /* function or filter number */
    char16_t* nameBuffer; /* host buffer, 128 units: short name of that function */
    char16_t* descBuffer; /* host buffer, 128 units: its description */
} PLUGININFO;

/* Argument of every setup callback and second argument of macParamDialog:
 * the main window's position on the screen and its size. */
typedef struct PLUGINBOUNDS {
    int16_t left;
    int16_t top;
    int16_t width;
    int16_t height;
} PLUGINBOUNDS;

/* ---- Callback types ----------------------------------------------------- */

typedef void (*PLUGININITPROC)(PLUGININIT* init);
typedef void (*PLUGINGETINFOPROC)(PLUGININFO* info);
typedef void (*PLUGINSETUPPROC)(PLUGINBOUNDS* bounds);
typedef void (*PLUGINFINISHPROC)(void);

/* Progress routine of the host for arcRename: number of entries done. */
typedef void (*ARCPROGRESSPROC)(int32_t done);

/* ---- Macro plug-ins ----------------------------------------------------- */

/* First argument of macParamDialog. */
typedef struct MACPLUGINCOMMAND {
    int32_t index;            /* function number bound to the letter */
    char16_t letter;          /* command letter A to Z or a to z */
    const char16_t* itemText; /* text of the chosen macro tree item, ends with "(/" letter ")" */
} MACPLUGINCOMMAND;

/* Argument of macExecute. */
typedef struct MACPLUGINPARAM {
    int32_t index;            /* function number within the plug-in */
    const char16_t* param;    /* parameter of this call in the format, "" when none */
    const char16_t* folder;   /* folder of the entry (no trailing delimiter), or the archive path */
    const char16_t* fileName; /* the entry's file name on disk */
    const char16_t* name;     /* the entry's whole current name */
    int16_t archive;          /* 1 when the work list shows the entries of an archive */
    int16_t groupStart;       /* 1 when the entry carries the group-start mark */
    int32_t sequence;         /* run counter: 1, 2, 3 ... in a run, 0 in a preview */
    int32_t callCount;        /* number of this call of the function for the current entry, from 1 */
} MACPLUGINPARAM;

typedef const char16_t* (*MACPARAMDIALOGPROC)(MACPLUGINCOMMAND* command, PLUGINBOUNDS* bounds);
/* Called with null before the entry of a one-entry preview. */
typedef const char16_t* (*MACEXECUTEPROC)(MACPLUGINPARAM* param);

/* Filled by macPlugin. */
typedef struct MACPLUGINTABLE {
    int32_t count;                     /* number of macro functions (0 to count - 1) */
    PLUGININITPROC macInit;            /* once, right after the entry point succeeded */
    PLUGINGETINFOPROC macGetInfo;      /* once per index after init */
    PLUGINSETUPPROC macSetup;          /* null: no settings dialog */
    MACPARAMDIALOGPROC macParamDialog; /* text inserted into the format, or null */
    MACEXECUTEPROC macExecute;         /* per call of a function in a format and entry */
    PLUGINFINISHPROC macFinish;        /* once, before the host unloads the library */
    char16_t* nameBuffer;              /* host buffer, 128 units: display name */
    char16_t* infoBuffer;              /* host buffer, 128 units: information text */
} MACPLUGINTABLE;

typedef int32_t (*MACPLUGINPROC)(MACPLUGINTABLE* table);

/* ---- Filter plug-ins ---------------------------------------------------- */

/* Argument of filExecute. */
typedef struct FILPLUGINPARAM {
    int32_t index;              /* filter number within the plug-in */
    char16_t options[8];        /* units 0 to 4: the five option letters; 5 to 7 unused, no terminator */
    const char16_t* delimiters; /* word delimiters, "" when none */
    const char16_t* folder;     /* as in MACPLUGINPARAM */
    const char16_t* fileName;   /* as in MACPLUGINPARAM */
    const char16_t* name;       /* current text of the part that option letter 1 chooses */
    int16_t archive;            /* as in MACPLUGINPARAM */
    int16_t groupStart;         /* as in MACPLUGINPARAM */
    int32_t sequence;           /* as in MACPLUGINPARAM */
    int32_t callCount;          /* as in MACPLUGINPARAM */
} FILPLUGINPARAM;

/* The returned text replaces the part; null counts as "". */
typedef const char16_t* (*FILEXECUTEPROC)(FILPLUGINPARAM* param);

/* Filled by filPlugin. */
typedef struct FILPLUGINTABLE {
    int32_t count;                /* number of filters (0 to count - 1) */
    PLUGININITPROC filInit;       /* once, right after the entry point succeeded */
    PLUGINGETINFOPROC filGetInfo; /* once per index after init */
    PLUGINSETUPPROC filSetup;     /* null: no settings dialog */
    FILEXECUTEPROC filExecute;    /* per filter step and entry */
    PLUGINFINISHPROC filFinish;   /* once, before the host unloads the library */
    char16_t* nameBuffer;         /* host buffer, 128 units: display name */
    char16_t* infoBuffer;         /* host buffer, 128 units: information text */
} FILPLUGINTABLE;

typedef int32_t (*FILPLUGINPROC)(FILPLUGINTABLE* table);

/* ---- Archive plug-ins --------------------------------------------------- */

/* Filled by arcFindFirst and arcFindNext. */
typedef struct ARCFINDDATA {
    int32_t reserved;       /* never touched by the host; free for the plug-in during one listing */
    char16_t* nameBuffer;   /* host buffer, 256 units: path of the entry inside the archive */
    uint32_t size;          /* size in bytes */
    char16_t time[20];      /* modification time "yyyy/mm/dd hh:nn:ss", NUL-terminated */
    char16_t attributes[4]; /* attribute letters; ends at the fourth unit or an earlier NUL */
    char16_t kind;          /* 'D' for a folder, any other unit for a file */
} ARCFINDDATA;

/* arcRename receives an array of these. */
typedef struct ARCRENAMEITEM {
    int32_t index;           /* the entry's number in listing order, from 0 */
    const char16_t* newName; /* the entry's new name, "" when it has none (leave it unchanged) */
} ARCRENAMEITEM;

typedef int32_t (*ARCFINDFIRSTPROC)(const char16_t* archivePath, ARCFINDDATA* data);
typedef int32_t (*ARCFINDNEXTPROC)(ARCFINDDATA* data);
typedef void (*ARCFINDCLOSEPROC)(ARCFINDDATA* data);
/* sortFlag 1: write the entries in the order of the items. backupMode: the
 * host's archive backup option. Returns KALDRO_ARC_RENAME_OK on success. */
typedef int32_t (*ARCRENAMEPROC)(const char16_t* archivePath, int32_t count, ARCRENAMEITEM* items,
                                 int32_t sortFlag, int32_t backupMode, ARCPROGRESSPROC progress);

/* Filled by arcPlugin. */
typedef struct ARCPLUGINTABLE {
    char16_t* extBuffer;           /* host buffer, 16 units: extension served, with its dot */
    PLUGININITPROC arcInit;        /* once, right after the entry point succeeded */
    PLUGINSETUPPROC arcSetup;      /* null: no settings dialog */
    ARCFINDFIRSTPROC arcFindFirst; /* starts a listing */
    ARCFINDNEXTPROC arcFindNext;   /* continues it */
    ARCFINDCLOSEPROC arcFindClose; /* ends a listing that arcFindFirst opened */
    ARCRENAMEPROC arcRename;       /* renames entries inside an archive */
    PLUGINFINISHPROC arcFinish;    /* once, before the host unloads the library */
    char16_t* nameBuffer;          /* host buffer, 128 units: display name */
    char16_t* infoBuffer;          /* host buffer, 128 units: information text */
} ARCPLUGINTABLE;

typedef int32_t (*ARCPLUGINPROC)(ARCPLUGINTABLE* table);

#pragma pack(pop)

#ifdef __cplusplus
} /* extern "C" */
#endif

/* ---- Layout checks (x86-64, LP64) --------------------------------------- */

#if defined(__x86_64__)
#ifdef __cplusplus
#define KALDRO_PLUGIN_ASSERT(cond) static_assert(cond, #cond)
#else
#define KALDRO_PLUGIN_ASSERT(cond) _Static_assert(cond, #cond)
#endif

KALDRO_PLUGIN_ASSERT(sizeof(char16_t) == 2);

KALDRO_PLUGIN_ASSERT(sizeof(PLUGININIT) == 24);
KALDRO_PLUGIN_ASSERT(offsetof(PLUGININIT, iniPath) == 8);
KALDRO_PLUGIN_ASSERT(offsetof(PLUGININIT, pluginName) == 16);

KALDRO_PLUGIN_ASSERT(sizeof(PLUGININFO) == 20);
KALDRO_PLUGIN_ASSERT(offsetof(PLUGININFO, nameBuffer) == 4);
KALDRO_PLUGIN_ASSERT(offsetof(PLUGININFO, descBuffer) == 12);

KALDRO_PLUGIN_ASSERT(sizeof(PLUGINBOUNDS) == 8);
KALDRO_PLUGIN_ASSERT(offsetof(PLUGINBOUNDS, top) == 2);
KALDRO_PLUGIN_ASSERT(offsetof(PLUGINBOUNDS, width) == 4);
KALDRO_PLUGIN_ASSERT(offsetof(PLUGINBOUNDS, height) == 6);

KALDRO_PLUGIN_ASSERT(sizeof(MACPLUGINCOMMAND) == 14);
KALDRO_PLUGIN_ASSERT(offsetof(MACPLUGINCOMMAND, letter) == 4);
KALDRO_PLUGIN_ASSERT(offsetof(MACPLUGINCOMMAND, itemText) == 6);

KALDRO_PLUGIN_ASSERT(sizeof(MACPLUGINPARAM) == 48);
KALDRO_PLUGIN_ASSERT(offsetof(MACPLUGINPARAM, param) == 4);
KALDRO_PLUGIN_ASSERT(offsetof(MACPLUGINPARAM, folder) == 12);
KALDRO_PLUGIN_ASSERT(offsetof(MACPLUGINPARAM, fileName) == 20);
KALDRO_PLUGIN_ASSERT(offsetof(MACPLUGINPARAM, name) == 28);
KALDRO_PLUGIN_ASSERT(offsetof(MACPLUGINPARAM, archive) == 36);
KALDRO_PLUGIN_ASSERT(offsetof(MACPLUGINPARAM, groupStart) == 38);
KALDRO_PLUGIN_ASSERT(offsetof(MACPLUGINPARAM, sequence) == 40);
KALDRO_PLUGIN_ASSERT(offsetof(MACPLUGINPARAM, callCount) == 44);

KALDRO_PLUGIN_ASSERT(sizeof(MACPLUGINTABLE) == 68);
KALDRO_PLUGIN_ASSERT(offsetof(MACPLUGINTABLE, macInit) == 4);
KALDRO_PLUGIN_ASSERT(offsetof(MACPLUGINTABLE, macGetInfo) == 12);
KALDRO_PLUGIN_ASSERT(offsetof(MACPLUGINTABLE, macSetup) == 20);
KALDRO_PLUGIN_ASSERT(offsetof(MACPLUGINTABLE, macParamDialog) == 28);
KALDRO_PLUGIN_ASSERT(offsetof(MACPLUGINTABLE, macExecute) == 36);
KALDRO_PLUGIN_ASSERT(offsetof(MACPLUGINTABLE, macFinish) == 44);
KALDRO_PLUGIN_ASSERT(offsetof(MACPLUGINTABLE, nameBuffer) == 52);
KALDRO_PLUGIN_ASSERT(offsetof(MACPLUGINTABLE, infoBuffer) == 60);

KALDRO_PLUGIN_ASSERT(sizeof(FILPLUGINPARAM) == 64);
KALDRO_PLUGIN_ASSERT(offsetof(FILPLUGINPARAM, options) == 4);
KALDRO_PLUGIN_ASSERT(offsetof(FILPLUGINPARAM, delimiters) == 20);
KALDRO_PLUGIN_ASSERT(offsetof(FILPLUGINPARAM, folder) == 28);
KALDRO_PLUGIN_ASSERT(offsetof(FILPLUGINPARAM, fileName) == 36);
KALDRO_PLUGIN_ASSERT(offsetof(FILPLUGINPARAM, name) == 44);
KALDRO_PLUGIN_ASSERT(offsetof(FILPLUGINPARAM, archive) == 52);
KALDRO_PLUGIN_ASSERT(offsetof(FILPLUGINPARAM, groupStart) == 54);
KALDRO_PLUGIN_ASSERT(offsetof(FILPLUGINPARAM, sequence) == 56);
KALDRO_PLUGIN_ASSERT(offsetof(FILPLUGINPARAM, callCount) == 60);

KALDRO_PLUGIN_ASSERT(sizeof(FILPLUGINTABLE) == 60);
KALDRO_PLUGIN_ASSERT(offsetof(FILPLUGINTABLE, filInit) == 4);
KALDRO_PLUGIN_ASSERT(offsetof(FILPLUGINTABLE, filGetInfo) == 12);
KALDRO_PLUGIN_ASSERT(offsetof(FILPLUGINTABLE, filSetup) == 20);
KALDRO_PLUGIN_ASSERT(offsetof(FILPLUGINTABLE, filExecute) == 28);
KALDRO_PLUGIN_ASSERT(offsetof(FILPLUGINTABLE, filFinish) == 36);
KALDRO_PLUGIN_ASSERT(offsetof(FILPLUGINTABLE, nameBuffer) == 44);
KALDRO_PLUGIN_ASSERT(offsetof(FILPLUGINTABLE, infoBuffer) == 52);

KALDRO_PLUGIN_ASSERT(sizeof(ARCFINDDATA) == 66);
KALDRO_PLUGIN_ASSERT(offsetof(ARCFINDDATA, nameBuffer) == 4);
KALDRO_PLUGIN_ASSERT(offsetof(ARCFINDDATA, size) == 12);
KALDRO_PLUGIN_ASSERT(offsetof(ARCFINDDATA, time) == 16);
KALDRO_PLUGIN_ASSERT(offsetof(ARCFINDDATA, attributes) == 56);
KALDRO_PLUGIN_ASSERT(offsetof(ARCFINDDATA, kind) == 64);

KALDRO_PLUGIN_ASSERT(sizeof(ARCRENAMEITEM) == 12);
KALDRO_PLUGIN_ASSERT(offsetof(ARCRENAMEITEM, newName) == 4);

KALDRO_PLUGIN_ASSERT(sizeof(ARCPLUGINTABLE) == 80);
KALDRO_PLUGIN_ASSERT(offsetof(ARCPLUGINTABLE, arcInit) == 8);
KALDRO_PLUGIN_ASSERT(offsetof(ARCPLUGINTABLE, arcSetup) == 16);
KALDRO_PLUGIN_ASSERT(offsetof(ARCPLUGINTABLE, arcFindFirst) == 24);
KALDRO_PLUGIN_ASSERT(offsetof(ARCPLUGINTABLE, arcFindNext) == 32);
KALDRO_PLUGIN_ASSERT(offsetof(ARCPLUGINTABLE, arcFindClose) == 40);
KALDRO_PLUGIN_ASSERT(offsetof(ARCPLUGINTABLE, arcRename) == 48);
KALDRO_PLUGIN_ASSERT(offsetof(ARCPLUGINTABLE, arcFinish) == 56);
KALDRO_PLUGIN_ASSERT(offsetof(ARCPLUGINTABLE, nameBuffer) == 64);
KALDRO_PLUGIN_ASSERT(offsetof(ARCPLUGINTABLE, infoBuffer) == 72);

#undef KALDRO_PLUGIN_ASSERT
#endif /* __x86_64__ */

#endif /* KALDRO_PLUGIN_API_KALDROPLUGIN_H */
