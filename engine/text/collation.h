#pragma once

#include <QString>
#include <QStringView>

#include <functional>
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

    // The text of a row for sortOrder: the row's text as it is held, or one
    // made in `scratch` (which the caller keeps from row to row).
    using SortText = std::function<QStringView(int row, QString& scratch)>;
    // The order of `count` rows sorted by a prefix that puts kinds in order
    // (0 to 255), then by the collation of each row's text, as compare()
    // orders them; descending reverses both, and rows that are equal keep
    // their order. The keys are made in a few threads at once, so prefix
    // and text must only read.
    std::vector<int> sortOrder(int count, const std::function<int(int row)>& prefix, const SortText& text,
                               bool descending) const;

private:
    struct Close {
        void operator()(UCollator* collator) const;
    };
    std::unique_ptr<UCollator, Close> collator_;
};
