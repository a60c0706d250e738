#pragma once

#include <QString>

#include <memory>
#include <string>

struct UCollator;

// The locale-aware, case-insensitive order of names shared by the work list
// and the file list, with sort keys that order exactly as compare() does.
class NameCollation {
public:
    // localeName: an ICU locale ("ja_JP", "en_US"); empty takes the system's.
    explicit NameCollation(const QString& localeName = {});
    ~NameCollation();
    NameCollation(const NameCollation&) = delete;
    NameCollation& operator=(const NameCollation&) = delete;

    int compare(const QString& a, const QString& b) const;
    std::string key(const QString& text) const;

private:
    struct Close {
        void operator()(UCollator* collator) const;
    };
    std::unique_ptr<UCollator, Close> collator_;
};
