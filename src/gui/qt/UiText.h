#pragma once

#include "base/Texts.h"

#include <QString>

namespace velquist {

// A text of the core's table as Qt shows it.
inline QString UiText(TextId id)
{
    const std::string_view text = Text(id);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace velquist
