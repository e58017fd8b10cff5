#include "qtsupport/qtext.h"

namespace kiosk {

int CharacterIndex(const QString& text, int utf16)
{
    int characters = 0;
    for (int i = 0; i < utf16 && i < text.size(); ++i)
        if (!text.at(i).isLowSurrogate() || i == 0 || !text.at(i - 1).isHighSurrogate()) ++characters;
    return characters;
}

int Utf16Index(const QString& text, int characters)
{
    int i = 0;
    for (int seen = 0; seen < characters && i < text.size(); ++seen) {
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        i += pair ? 2 : 1;
    }
    return i;
}

} // namespace kiosk
