#pragma once

#include <QString>

#include <memory>
#include <string>
#include <vector>

struct UCollator;

// The locale-aware, case-insensitive order of names shared by the work list
// and the file list, with sort keys that order exactly as compare() does.
// Only case is ignored: full-width and half-width forms, and hiragana and
// katakana, are different names in a fixed order.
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

// A row's place in a sort by name: a prefix that puts kinds in order, then
// the collation key (NameCollation::key) of the row's text.
struct NameSortKey {
    int prefix;
    std::string collation;
};

// The order of the rows in a sort by their keys: prefix, then collation
// key; descending reverses both, and rows with equal keys keep their order.
std::vector<int> NameSortOrder(const std::vector<NameSortKey>& keys, bool descending);
