/*
 * Builds the targets for the help, donation and mail commands, and works out which objects inside
 * a help file a page refers to. LinkedHelpObjects scans a page's HTML and turns its links into
 * paths from the help file's root; ExtractionPath turns such a path into a relative one or refuses
 * it. Both go through NormalisedObjectPath, so they share one notion of a plain path.
 */
#include "HelpTargets.h"

#include "VelquistConfig.h"
#include "base/PathNames.h"

#include <algorithm>
#include <cctype>
#include <unordered_set>

namespace velquist {

namespace {

// The cast is needed because tolower is undefined for negative values other than EOF, which a char
// above 127 can be. One char gives one char, and LinkedHelpObjects relies on that.
char Lower(char c)
{
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// Joins relative to a folder and removes "." and ".." segments; none when ".." climbs above the root.
std::optional<std::string> NormalisedObjectPath(std::string_view folder, std::string_view relative)
{
    std::vector<std::string> segments;
    // Both parts feed the same list, so ".." in relative removes a segment of folder: "/html/"
    // with "../img/a.png" gives "/img/a.png".
    const auto add = [&segments](std::string_view path) {
        std::size_t start = 0;
        while (start <= path.size()) {
            std::size_t end = path.find('/', start);
            if (end == std::string_view::npos) {
                end = path.size();
            }
            const std::string_view segment = path.substr(start, end - start);
            start = end + 1;
            if (segment.empty() || segment == ".") {
                continue;
            }
            if (segment == "..") {
                if (segments.empty()) {
                    return false;
                }
                segments.pop_back();
            } else {
                segments.emplace_back(segment);
            }
        }
        return true;
    };
    // A path that leaves no segments, such as "/" or "a/..", names no object and gives none.
    if (!add(folder) || !add(relative) || segments.empty()) {
        return std::nullopt;
    }
    std::string path;
    for (const std::string& segment : segments) {
        path += '/';
        path += segment;
    }
    return path;
}

// Decodes the %XX escapes of a link; none for a malformed escape.
std::optional<std::string> PercentDecoded(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits are checked before the conversion, because stoi would throw on "zz" and
        // accept a sign or a blank. An escape cut off by the end of the text, as in "a%4", fails
        // here too.
        if (i + 2 >= text.size() || std::isxdigit(static_cast<unsigned char>(text[i + 1])) == 0
            || std::isxdigit(static_cast<unsigned char>(text[i + 2])) == 0) {
            return std::nullopt;
        }
        out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
        i += 2;
    }
    return out;
}

} // namespace

std::string HelpTopicPath(std::string_view programPath)
{
    return FolderOf(programPath) + std::string(kHelpTopic);
}

// Splits at the last "::/" and keeps the slash with the page: "x.chm::/html/a.htm" gives "x.chm"
// and "/html/a.htm". An empty file name gives none.
std::optional<HelpTopicParts> SplitHelpTopic(std::string_view topicPath)
{
    const auto separator = topicPath.rfind("::/");
    if (separator == std::string_view::npos || separator == 0) {
        return std::nullopt;
    }
    return HelpTopicParts {std::string(topicPath.substr(0, separator)), std::string(topicPath.substr(separator + 2))};
}

std::string HelpNotShownText(std::string_view helpFile)
{
    return "Velquist could not show its help.\n\nThe help file\n" + std::string(helpFile)
        + "\nmay be missing or damaged, or the program that shows it could not be started.";
}

std::string DonationPage(std::string_view host, std::string_view buttonId)
{
    return "https://" + std::string(host) + "/cgi-bin/webscr?cmd=_s-xclick&hosted_button_id=" + std::string(buttonId);
}

std::string BugReportTarget(std::string_view supportEmail)
{
    return "mailto:" + std::string(supportEmail)
        + "?subject=Velquist Bug Report&body=Please describe your bug report with as much detail as you can.\n\n";
}

std::string FeatureRequestTarget(std::string_view supportEmail)
{
    return "mailto:" + std::string(supportEmail)
        + "?subject=Duridovor Feature Request&body=Please describe your feature request in as much detail as you "
          "can.\n\n";
}

std::string DonationPage()
{
    return DonationPage(config::kDonateHost, config::kDonateButtonId);
}

std::string BugReportTarget()
{
    return BugReportTarget(config::kSupportEmail);
}

std::string FeatureRequestTarget()
{
    return FeatureRequestTarget(config::kSupportEmail);
}

std::vector<std::string> LinkedHelpObjects(std::string_view html, std::string_view pagePath)
{
    std::string lower(html);
    // The search runs on the lowered copy and the links are cut from html at the same positions,
    // so they keep their case. This needs both texts to have equal length.
    std::transform(lower.begin(), lower.end(), lower.begin(), Lower);
    // For a path without a slash, npos + 1 wraps to 0 and the folder is empty, which means the
    // root.
    const std::string_view folder = pagePath.substr(0, pagePath.find_last_of('/') + 1);

    // The set keeps the duplicate test constant-time: a page with many links must not cost their square.
    std::vector<std::string> objects;
    std::unordered_set<std::string> seen;
    // One pass per attribute: the href objects come first, then the src ones, and not in page
    // order.
    for (const std::string_view attribute : {"href", "src"}) {
        std::size_t pos = 0;
        while ((pos = lower.find(attribute, pos)) != std::string::npos) {
            // Blank space must come before the name, so "data-src" does not count as src.
            const bool startsWord = pos > 0 && std::isspace(static_cast<unsigned char>(lower[pos - 1])) != 0;
            pos += attribute.size();
            std::size_t i = pos;
            while (i < lower.size() && std::isspace(static_cast<unsigned char>(lower[i])) != 0) {
                ++i;
            }
            if (!startsWord || i >= lower.size() || lower[i] != '=') {
                continue;
            }
            ++i;
            while (i < lower.size() && std::isspace(static_cast<unsigned char>(lower[i])) != 0) {
                ++i;
            }
            std::size_t end = i;
            if (i < lower.size() && (lower[i] == '"' || lower[i] == '\'')) {
                const char quote = lower[i++];
                end = lower.find(quote, i);
                if (end == std::string::npos) {
                    // Without a closing quote the value has no end, so this attribute's pass
                    // stops; what it found so far is kept.
                    break;
                }
            } else {
                while (end < lower.size() && std::isspace(static_cast<unsigned char>(lower[end])) == 0
                       && lower[end] != '>') {
                    ++end;
                }
            }
            std::string_view link = html.substr(i, end - i);
            pos = end;
            // Cuts off the fragment and the query. With neither present, min gives npos and the
            // whole link stays.
            link = link.substr(0, std::min(link.find('#'), link.find('?')));
            const auto colon = link.find(':');
            if (link.empty() || (colon != std::string_view::npos && colon < link.find('/'))) {
                continue; // a place on the same page, or another scheme (https:, mailto:, ms-its:)
            }
            // Decoded after the cut, so "%23" stays part of a name, and before normalising, so an
            // escaped ".." is resolved like a plain one.
            const auto decoded = PercentDecoded(link);
            const auto object = decoded
                ? NormalisedObjectPath(link.front() == '/' ? std::string_view() : folder, *decoded)
                : std::nullopt;
            // insert reports whether the path is new, so objects holds each path once, in order of
            // first finding.
            if (object && seen.insert(*object).second) {
                objects.push_back(*object);
            }
        }
    }
    return objects;
}

std::optional<std::string> ExtractionPath(std::string_view objectPath)
{
    // Backslashes are refused because Windows treats them as separators, while
    // NormalisedObjectPath splits at "/" alone.
    if (objectPath.empty() || objectPath.front() != '/' || objectPath.back() == '/'
        || objectPath.find('\0') != std::string_view::npos || objectPath.find('\\') != std::string_view::npos) {
        return std::nullopt;
    }
    const auto normalised = NormalisedObjectPath({}, objectPath);
    if (!normalised || *normalised != objectPath) {
        return std::nullopt; // "." or ".." segments, or empty ones: not a path the help file's own pages use
    }
    // Drops the leading slash, so the result is relative: "/html/a.htm" gives "html/a.htm".
    return normalised->substr(1);
}

} // namespace velquist
