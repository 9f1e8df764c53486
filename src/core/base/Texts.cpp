/*
 * Looks up the program's texts by id and fills in their placeholders. The table is built from the
 * same list as TextId, so an id is also its entry's index. A lookup asks the catalog first and
 * falls back to the English when none is set or it returns an empty view; the format functions
 * then work on whichever pattern came back.
 */
#include "Texts.h"

#include <atomic>

namespace velquist {

namespace {

constexpr TextEntry kTable[] = {
#define VELQUIST_TEXT_ENTRY(group, id, english, plural) {TextId::id, #id, TextGroup::group, english, plural},
    VELQUIST_TEXTS(VELQUIST_TEXT_ENTRY)
#undef VELQUIST_TEXT_ENTRY
};

std::atomic<const ITextCatalog*> g_catalog {nullptr};

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

std::span<const TextEntry> TextTable()
{
    return kTable;
}

const TextEntry& TextEntryOf(TextId id)
{
    return kTable[static_cast<std::size_t>(id)];
}

void SetTextCatalog(const ITextCatalog* catalog)
{
    // Only the pointer is kept, so the catalog must outlive every later lookup.
    g_catalog.store(catalog);
}

std::string_view Text(TextId id)
{
    const TextEntry& entry = TextEntryOf(id);
    if (const ITextCatalog* catalog = g_catalog.load(); catalog != nullptr) {
        if (const std::string_view translated = catalog->Translate(entry); !translated.empty()) {
            return translated;
        }
    }
    return entry.english;
}

std::string_view TextPlural(TextId id, long long count)
{
    const TextEntry& entry = TextEntryOf(id);
    if (const ITextCatalog* catalog = g_catalog.load(); catalog != nullptr) {
        if (const std::string_view translated = catalog->TranslatePlural(entry, count); !translated.empty()) {
            return translated;
        }
    }
    // An entry without a plural form gives its one English text for 0 and 5 as well.
    return count == 1 || entry.englishPlural.empty() ? entry.english : entry.englishPlural;
}

std::string FormatText(std::string_view pattern, std::initializer_list<TextArg> args)
{
    std::string text;
    // Counts unnumbered placeholders only: in "%2$s %s" the second one takes the first value.
    std::size_t next = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%' || i + 1 == pattern.size()) {
            text += pattern[i];
            continue;
        }
        if (pattern[i + 1] == '%') {
            text += '%';
            ++i;
            continue;
        }
        // "%N$s": the N-th value.
        std::size_t at = i + 1;
        std::size_t number = 0;
        while (at < pattern.size() && IsDigit(pattern[at])) {
            number = number * 10 + static_cast<std::size_t>(pattern[at] - '0');
            ++at;
        }
        const bool positional = at > i + 1 && at < pattern.size() && pattern[at] == '$' && number > 0;
        // Without a complete "N$" the scan goes back to just after the percent sign, so "%5d" and
        // "%0$s" stay as written.
        at = positional ? at + 1 : i + 1;
        if (at < pattern.size() && (pattern[at] == 's' || pattern[at] == 'd')) {
            const std::size_t index = positional ? number - 1 : next++;
            if (index < args.size()) {
                // Values are appended and not scanned again, so a percent sign inside one is plain
                // text.
                text += args.begin()[index].Value();
            }
            i = at;
        } else {
            text += '%'; // not a placeholder: kept as it stands
        }
    }
    return text;
}

std::string FormatText(TextId id, std::initializer_list<TextArg> args)
{
    return FormatText(Text(id), args);
}

std::string FormatPlural(TextId id, long long count, std::initializer_list<TextArg> args)
{
    return FormatText(TextPlural(id, count), args);
}

} // namespace velquist
