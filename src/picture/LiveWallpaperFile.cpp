/*
 * Turns each monitor's picture into one JSON document and writes it to a file. JsonText is the
 * only writer: the write functions append keys, punctuation and values in order. writeMonitor
 * calls writeImage or writeLabel for each item, and writeImage calls writeRect. liveWallpaperText
 * wraps the monitors with a format name, version 1 and the minute. writeLiveWallpaper gives the
 * finished text to AtomicFile in a single write before commit.
 */
#include "picture/LiveWallpaperFile.h"

#include "base/AtomicFile.h"

#include <charconv>
#include <cstdio>
#include <type_traits>

namespace orbiclock {
namespace {

/// Builds the JSON text; every string through one escaper, so no name or tooltip can break the file.
class JsonText {
public:
    // Appends the text as it is; in this file it is called only with punctuation and line breaks.
    void raw(std::string_view text) { m_text += text; }

    void string(std::string_view text)
    {
        m_text += '"';
        for (const char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            switch (c) {
            case '"': m_text += "\\\""; break;
            case '\\': m_text += "\\\\"; break;
            case '\n': m_text += "\\n"; break;
            case '\r': m_text += "\\r"; break;
            case '\t': m_text += "\\t"; break;
            default:
                if (byte < 0x20) {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(byte));
                    m_text += escape;
                } else {
                    m_text += c; // UTF-8 passes through as it is
                }
            }
        }
        m_text += '"';
    }

    void key(std::string_view name)
    {
        string(name);
        m_text += ':';
    }

    template <typename Number>
    void number(Number value)
    {
        char digits[32];
        // to_chars writes without a locale. 32 characters hold any integer, and for a
        // floating-point value it writes the shortest text that reads back to the same value.
        const auto result = std::to_chars(digits, digits + sizeof digits, value);
        m_text.append(digits, result.ptr);
    }

    void boolean(bool value) { m_text += value ? "true" : "false"; }

    void colour(std::uint32_t rgb)
    {
        char text[8];
        // Only the low 24 bits are kept, so 0x12ABCDEF becomes "#abcdef"; seven characters and the
        // terminator fit the buffer.
        std::snprintf(text, sizeof text, "#%06x", static_cast<unsigned>(rgb & 0xFFFFFFu));
        string(text);
    }

    // Callable only on an rvalue, so the builder is visibly given up when its text is moved out.
    std::string take() && { return std::move(m_text); }

private:
    std::string m_text;
};

void writeRect(JsonText& json, const PixelRect& rect)
{
    // Opens with a comma, so it must follow a key and value already written in the same object.
    json.raw(",");
    json.key("x");
    json.number(rect.x);
    json.raw(",");
    json.key("y");
    json.number(rect.y);
    json.raw(",");
    json.key("width");
    json.number(rect.width);
    json.raw(",");
    json.key("height");
    json.number(rect.height);
}

void writeImage(JsonText& json, const PictureImage& image)
{
    json.raw("{");
    json.key("image");
    json.string(image.file.string());
    writeRect(json, image.place);
    json.raw(",");
    json.key("slides");
    json.boolean(image.slides);
    json.raw("}");
}

void writeLabel(JsonText& json, const PictureLabel& label)
{
    json.raw("{");
    json.key("label");
    json.raw("[");
    for (std::size_t i = 0; i < label.lines.size(); ++i) {
        if (i > 0)
            json.raw(",");
        json.string(label.lines[i]);
    }
    json.raw("],");
    json.key("x");
    json.number(label.left);
    json.raw(",");
    json.key("y");
    json.number(label.top);
    json.raw(",");
    json.key("marker");
    json.string(label.marker.string());
    json.raw(",");
    json.key("bold");
    json.boolean(label.bold);
    json.raw(",");
    json.key("colour");
    json.colour(label.colour);
    json.raw(",");
    json.key("tooltip");
    json.string(label.tooltip);
    json.raw(",");
    json.key("unbroken");
    json.raw("[");
    for (std::size_t i = 0; i < label.lines.size(); ++i) {
        if (i > 0)
            json.raw(",");
        // Bit i of unbrokenLines marks line i, and lines from index 32 on are written as false.
        // The array has one entry per line, matching "label".
        json.boolean(i < 32 && (label.unbrokenLines >> i & 1u) != 0);
    }
    json.raw("]}");
}

void writeMonitor(JsonText& json, const LiveMonitor& monitor)
{
    json.raw("{");
    json.key("name");
    json.string(monitor.name);
    json.raw(",");
    json.key("x");
    json.number(monitor.x);
    json.raw(",");
    json.key("y");
    json.number(monitor.y);
    json.raw(",");
    json.key("widthPx");
    json.number(monitor.widthPx);
    json.raw(",");
    json.key("heightPx");
    json.number(monitor.heightPx);
    json.raw(",");
    json.key("scale");
    json.number(monitor.scale);
    json.raw(",");
    json.key("width");
    json.number(monitor.picture.size.width);
    json.raw(",");
    json.key("height");
    json.number(monitor.picture.size.height);
    json.raw(",");
    json.key("background");
    json.colour(monitor.picture.backgroundColour);
    json.raw(",\n");
    json.key("items");
    json.raw("[");
    bool first = true;
    for (const PictureItem& item : monitor.picture.items) {
        // Each item starts on its own line, as each monitor does; JSON ignores this whitespace.
        json.raw(first ? "\n" : ",\n");
        first = false;
        std::visit(
            [&json](const auto& thing) {
                // Any alternative other than PictureImage is written as a label.
                if constexpr (std::is_same_v<std::decay_t<decltype(thing)>, PictureImage>)
                    writeImage(json, thing);
                else
                    writeLabel(json, thing);
            },
            item);
    }
    json.raw("]}");
}

} // namespace

std::string liveWallpaperText(const std::vector<LiveMonitor>& monitors, LocalMinute minute)
{
    JsonText json;
    json.raw("{");
    json.key("format");
    json.string("orbiclock-live-wallpaper");
    json.raw(",");
    json.key("version");
    json.number(1);
    json.raw(",");
    json.key("minute");
    char time[8];
    // % 100 keeps each field to two digits for an hour and minute in range, so for example "07:05"
    // fits the 8-byte buffer.
    std::snprintf(time, sizeof time, "%02d:%02d", static_cast<int>(minute.hour % 100),
                  static_cast<int>(minute.minute % 100));
    json.string(time);
    json.raw(",\n");
    json.key("monitors");
    json.raw("[");
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        json.raw(i == 0 ? "\n" : ",\n");
        writeMonitor(json, monitors[i]);
    }
    json.raw("]}\n");
    return std::move(json).take();
}

void writeLiveWallpaper(const std::filesystem::path& file, const std::vector<LiveMonitor>& monitors,
                        LocalMinute minute)
{
    // commit is reached only after the whole text has been built and written; an exception from
    // either step skips it.
    AtomicFile out(file);
    out.write(liveWallpaperText(monitors, minute));
    out.commit();
}

} // namespace orbiclock
