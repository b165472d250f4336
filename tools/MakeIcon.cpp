// Draws the program's icon: a globe with a day side and a night side split by a curved terminator,
// two patches of land, and clock hands from the centre. Writes orbiclock.svg and orbiclock-<size>.png
// for the sizes desktops ask for into the folder given (assets/icons).
//
//   MakeIcon <output folder>
//
// Both forms come from the same shapes below, drawn on a 256-unit square.

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

constexpr double kCentre = 128;
constexpr double kRadius = 116;
const char* const kOcean = "#2f7fc1";
const char* const kLand = "#5fae4a";
const char* const kNight = "#0b1a3a";
const char* const kRim = "#13304f";
const char* const kHands = "#ffffff";

// Land: two blobs, each a closed cubic path (move, then three curves of three points).
struct Blob {
    double start[2];
    double curves[3][6];
};
const Blob kBlobs[] = {
    {{70, 70}, {{110, 40, 150, 70, 140, 110}, {130, 150, 95, 140, 85, 120}, {75, 105, 40, 95, 70, 70}}},
    {{140, 160}, {{175, 140, 210, 170, 195, 200}, {180, 225, 150, 215, 145, 200}, {140, 190, 115, 180, 140, 160}}},
};

// The terminator: the night covers the left side up to an ellipse arc through the poles.
constexpr double kTerminatorBulge = 48;
// Hands: hour hand to about ten o'clock, minute hand to about two.
constexpr double kHourHand[2] = {84, 92};
constexpr double kMinuteHand[2] = {196, 72};

QPainterPath blobPath(const Blob& b)
{
    QPainterPath p({b.start[0], b.start[1]});
    for (const auto& c : b.curves)
        p.cubicTo(c[0], c[1], c[2], c[3], c[4], c[5]);
    p.closeSubpath();
    return p;
}

QPainterPath nightPath()
{
    // From the north pole down the left rim to the south pole, back up along the terminator.
    QPainterPath p({kCentre, kCentre - kRadius});
    p.arcTo(QRectF(kCentre - kRadius, kCentre - kRadius, 2 * kRadius, 2 * kRadius), 90, 180);
    p.arcTo(QRectF(kCentre - kTerminatorBulge, kCentre - kRadius, 2 * kTerminatorBulge, 2 * kRadius), 270, 180);
    p.closeSubpath();
    return p;
}

void paint(QPainter& painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF globe(kCentre - kRadius, kCentre - kRadius, 2 * kRadius, 2 * kRadius);
    QPainterPath clip;
    clip.addEllipse(globe);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(kOcean));
    painter.drawEllipse(globe);
    painter.save();
    painter.setClipPath(clip);
    painter.setBrush(QColor(kLand));
    for (const Blob& b : kBlobs)
        painter.drawPath(blobPath(b));
    QColor night(kNight);
    night.setAlphaF(0.72f);
    painter.setBrush(night);
    painter.drawPath(nightPath());
    painter.restore();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(kRim), 8));
    painter.drawEllipse(globe);
    painter.setPen(QPen(QColor(kHands), 14, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(kCentre, kCentre), QPointF(kHourHand[0], kHourHand[1]));
    painter.setPen(QPen(QColor(kHands), 10, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(kCentre, kCentre), QPointF(kMinuteHand[0], kMinuteHand[1]));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(kHands));
    painter.drawEllipse(QPointF(kCentre, kCentre), 12, 12);
}

std::string svg()
{
    std::string s;
    const auto add = [&s](const std::string& line) { s += line + "\n"; };
    const auto n = [](double v) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%g", v);
        return std::string(buffer);
    };
    add(R"(<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">)");
    add("  <defs><clipPath id=\"globe\"><circle cx=\"" + n(kCentre) + "\" cy=\"" + n(kCentre) + "\" r=\"" +
        n(kRadius) + "\"/></clipPath></defs>");
    add("  <circle cx=\"" + n(kCentre) + "\" cy=\"" + n(kCentre) + "\" r=\"" + n(kRadius) + "\" fill=\"" + kOcean + "\"/>");
    add("  <g clip-path=\"url(#globe)\">");
    for (const Blob& b : kBlobs) {
        std::string d = "M" + n(b.start[0]) + "," + n(b.start[1]);
        for (const auto& c : b.curves)
            d += " C" + n(c[0]) + "," + n(c[1]) + " " + n(c[2]) + "," + n(c[3]) + " " + n(c[4]) + "," + n(c[5]);
        add("    <path d=\"" + d + " Z\" fill=\"" + kLand + "\"/>");
    }
    const std::string north = n(kCentre) + "," + n(kCentre - kRadius);
    const std::string south = n(kCentre) + "," + n(kCentre + kRadius);
    add("    <path d=\"M" + north + " A" + n(kRadius) + "," + n(kRadius) + " 0 0 0 " + south + " A" +
        n(kTerminatorBulge) + "," + n(kRadius) + " 0 0 0 " + north + " Z\" fill=\"" + kNight +
        "\" fill-opacity=\"0.72\"/>");
    add("  </g>");
    add("  <circle cx=\"" + n(kCentre) + "\" cy=\"" + n(kCentre) + "\" r=\"" + n(kRadius) + "\" fill=\"none\" stroke=\"" +
        kRim + "\" stroke-width=\"8\"/>");
    add("  <g stroke=\"" + std::string(kHands) + "\" stroke-linecap=\"round\">");
    add("    <line x1=\"128\" y1=\"128\" x2=\"" + n(kHourHand[0]) + "\" y2=\"" + n(kHourHand[1]) + "\" stroke-width=\"14\"/>");
    add("    <line x1=\"128\" y1=\"128\" x2=\"" + n(kMinuteHand[0]) + "\" y2=\"" + n(kMinuteHand[1]) +
        "\" stroke-width=\"10\"/>");
    add("  </g>");
    add("  <circle cx=\"128\" cy=\"128\" r=\"12\" fill=\"" + std::string(kHands) + "\"/>");
    add("</svg>");
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: MakeIcon <output folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.scale(size / 256.0, size / 256.0);
        paint(painter);
        painter.end();
        const std::string file = folder + "/orbiclock-" + std::to_string(size) + ".png";
        if (!image.save(QString::fromStdString(file), "PNG")) {
            std::fprintf(stderr, "MakeIcon: cannot write %s\n", file.c_str());
            return 1;
        }
    }
    const std::string file = folder + "/orbiclock.svg";
    std::ofstream out(file, std::ios::binary);
    out << svg();
    if (!out.flush()) {
        std::fprintf(stderr, "MakeIcon: cannot write %s\n", file.c_str());
        return 1;
    }
    return 0;
}
