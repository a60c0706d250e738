#pragma once

// The macro plug-in host and the macro converter: loads the macro plug-ins,
// keeps the table that binds the 52 command letters to plug-in functions,
// parses macro formats into tokens and expands them for one work entry.
//
// A macro format is literal text in which "/" + a letter calls the plug-in
// function bound to that letter, optionally with a parameter in angle
// brackets ("/n<1,1,3>"); "//" stands for one "/".

#include "engine/plugins/pluginhost.h"

#include <QChar>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class WorkListState;

// One function of a macro plug-in; enabled exactly when it has a block.
using TMACPLUGINEXEC = PluginFunction<MACPLUGINPARAM>;

// One loaded macro plug-in.
struct TMACPLUGIN : PluginRecord {
    PLUGININITPROC macInit = nullptr;
    PLUGINGETINFOPROC macGetInfo = nullptr;
    PLUGINSETUPPROC macSetup = nullptr; // null: no settings dialog
    MACPARAMDIALOGPROC macParamDialog = nullptr;
    MACEXECUTEPROC macExecute = nullptr;
    PLUGINFINISHPROC macFinish = nullptr;
    std::vector<TMACPLUGINEXEC> functions; // in function-number order
};

// One plug-in call in a parsed format. The call names its plug-in by its
// record, so that binding or unloading other plug-ins, which moves the
// positions in MacroPlugins, never makes it call another plug-in.
struct CnvData {
    TMACPLUGIN* plugin = nullptr; // a record of MacroPlugins
    int functionNo = 0;           // function number within the plug-in
    QString param;                // parameter text of the call
};

// A token of a parsed format.
struct MacroToken {
    enum class Kind {
        Literal,       // text appended as it is
        Call,          // a plug-in call (call)
        KeepExtension, // the current name's extension (without dot)
    };
    Kind kind = Kind::Literal;
    QString text;
    CnvData call;
};

// The binding of one command letter: a macro plug-in's file name and the
// function number, -1 when the letter is unbound.
struct MacroLetter {
    QString fileName;
    int number = -1;
};

// Module state and operations of the macro host.
class MacroHost {
public:
    static constexpr int LetterCount = 52;

    explicit MacroHost(const WorkListState& work);
    ~MacroHost();
    MacroHost(const MacroHost&) = delete;
    MacroHost& operator=(const MacroHost&) = delete;

    // Keeps the environment, empties the tokens, plug-ins and letters and
    // binds every "mac_*.so" of the environment's plug-in folder (none
    // when the folder is empty). Returns the messages of refused plug-ins.
    QStringList MacroLoad(const PluginEnvironment& environment);
    // Binds one library of the plug-in folder by its file name; the standard
    // plug-in goes to the front, every other one to the end. Returns false
    // when it is no valid macro plug-in; `refusal` then receives a message
    // for the user when there is one (see PluginBinding::bind).
    bool MacroLoadPlugin(const QString& fileName, QString* refusal = nullptr);
    // Binds a plug-in from an entry function of this process, under the
    // given file name, by the same rules (used where no library file exists,
    // such as in tests).
    bool bindPlugin(const QString& fileName, MACPLUGINPROC entry, QString* refusal = nullptr);
    // Unloads the plug-in at `position` (blocks and records freed, finish
    // called, library closed) and removes it from the list; the later ones
    // move up. Tokens calling it are dropped.
    void unloadPlugin(int position);

    // Frees the token lists; with keepPlugins false also unloads every
    // plug-in in list order and unbinds every letter.
    void MacroFree(bool keepPlugins);

    // Appends the tokens of `format` to token list listNo (0 base name,
    // 1 extension); listNo 2 appends only the keep-extension marker to list 1.
    void MacroParse(const QString& format, int listNo);
    // Reads the parameter that may follow the command at the start of
    // `rest` ("/" + letter): removes the command and, when a parameter in
    // angle brackets follows, the parameter; returns the parameter text.
    static QString MacroParseParam(QString& rest);

    // The converter: a negative index sets the run counter to index + 1 and
    // returns ""; an entry index returns the entry's new name.
    QString MacroConvert(int index, const QString& folderText, bool archiveFlag);

    // The slot of a command letter in MacroLetters (A, a, B, b, ... z), -1
    // for any other character.
    static int MacroLetterSlot(QChar letter);
    // Position of the first plug-in with this file name (exact), or -1.
    int pluginPosition(const QString& fileName) const;
    // The function bound to a letter slot when its plug-in is loaded and the
    // number lies within its functions; null otherwise.
    const TMACPLUGINEXEC* boundFunction(int slot, int* pluginNo = nullptr) const;

    // Asks the plug-in of a letter for the parameter text of a command: the
    // text to insert, or nothing when the plug-in declines.
    std::optional<QString> paramDialog(int slot, const QString& itemText, PLUGINBOUNDS bounds) const;

    const PluginEnvironment& environment() const { return environment_; }
    int runCounter() const { return runCounter_; }

    std::vector<std::unique_ptr<TMACPLUGIN>> MacroPlugins;
    std::array<MacroLetter, LetterCount> MacroLetters;
    std::array<std::vector<MacroToken>, 2> MacroTokens;

private:
    void appendLiteral(int listNo, const QString& text);

    const WorkListState& work_;
    PluginEnvironment environment_;
    int runCounter_ = 0;
    // Texts handed to the plug-ins for one entry, zero-terminated, the
    // extension list's result and the new name; kept from entry to entry so
    // that a run does not allocate them for every name. The new name is
    // handed out shared: while the caller keeps none of them, the next one
    // is written into the same memory.
    std::u16string nameText_;
    std::u16string folderText_;
    std::u16string fileNameText_;
    QString extension_;
    QString result_;
};
