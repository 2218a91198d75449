// Draws Tarnwick's artwork: the emblem (an archive box closed by a zipper) at the icon sizes, and
// the four button images (a box with an arrow, or a ZIP box, then bold italic words), each at 1x
// and 2x for high-DPI screens. Run by scripts/draw-artwork.sh; the PNG files are committed.

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <functional>

namespace {

using Drawing = std::function<void(QPainter&)>;

// Renders `draw` on a logical canvas of width x height at the given scale.
void Save(const QString& file, int width, int height, int scale, const Drawing& draw) {
    QImage image(width * scale, height * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(scale, scale);
    draw(painter);
    painter.end();
    if (!image.save(file)) std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
}

// The archive box closed by a zipper, filling the square (x, y, size).
void DrawBox(QPainter& p, QRectF square, bool withLabel) {
    const double s = square.width();
    const QPointF o = square.topLeft();
    auto rect = [&](double l, double t, double r, double b) {
        return QRectF(o.x() + l * s, o.y() + t * s, (r - l) * s, (b - t) * s);
    };
    const QColor outline(0x6b, 0x42, 0x0e);
    const double line = qMax(0.6, s / 40.0);

    const QRectF body = rect(0.12, 0.32, 0.88, 0.92);
    QLinearGradient bodyFill(body.topLeft(), body.bottomRight());
    bodyFill.setColorAt(0, QColor(0xf2, 0xb9, 0x4f));
    bodyFill.setColorAt(1, QColor(0xc4, 0x82, 0x22));
    p.setPen(QPen(outline, line));
    p.setBrush(bodyFill);
    p.drawRoundedRect(body, s * 0.05, s * 0.05);

    const QRectF lid = rect(0.06, 0.18, 0.94, 0.38);
    QLinearGradient lidFill(lid.topLeft(), lid.bottomLeft());
    lidFill.setColorAt(0, QColor(0xfb, 0xd7, 0x7c));
    lidFill.setColorAt(1, QColor(0xe0, 0xa0, 0x3a));
    p.setBrush(lidFill);
    p.drawRoundedRect(lid, s * 0.05, s * 0.05);

    // The zipper down the middle: a dark track with light teeth and a pull tab.
    const QRectF track = rect(0.45, 0.18, 0.55, 0.92);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x3a, 0x3a, 0x3a));
    p.drawRect(track);
    p.setBrush(QColor(0xd8, 0xd8, 0xd8));
    const int teeth = s >= 40 ? 9 : 5;
    for (int i = 0; i < teeth; ++i) {
        const double t = 0.22 + i * (0.66 / teeth);
        const bool left = i % 2 == 0;
        p.drawRect(rect(left ? 0.455 : 0.5, t, left ? 0.5 : 0.545, t + 0.66 / teeth * 0.55));
    }
    p.setPen(QPen(QColor(0x55, 0x55, 0x55), line));
    p.setBrush(QColor(0xee, 0xee, 0xee));
    p.drawRoundedRect(rect(0.42, 0.40, 0.58, 0.56), s * 0.03, s * 0.03);

    if (withLabel) {
        // A white label with the word ZIP, on the right half of the body.
        const QRectF label = rect(0.58, 0.58, 0.86, 0.82);
        p.setPen(QPen(outline, line * 0.8));
        p.setBrush(QColor(0xff, 0xfb, 0xf0));
        p.drawRoundedRect(label, s * 0.02, s * 0.02);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setBold(true);
        font.setPixelSize(qMax(1, int(s * 0.13)));
        p.setFont(font);
        p.setPen(QColor(0x2a, 0x2a, 0x2a));
        p.drawText(label, Qt::AlignCenter, QStringLiteral("ZIP"));
    }
}

// A thick arrow pointing left out of the box, from (fromX) to (toX) at height y.
void DrawArrow(QPainter& p, double fromX, double toX, double y, double thickness, QColor colour) {
    const double head = thickness * 1.9;
    QPainterPath arrow;
    arrow.moveTo(fromX, y - thickness / 2);
    arrow.lineTo(toX + head, y - thickness / 2);
    arrow.lineTo(toX + head, y - head);
    arrow.lineTo(toX, y);
    arrow.lineTo(toX + head, y + head);
    arrow.lineTo(toX + head, y + thickness / 2);
    arrow.lineTo(fromX, y + thickness / 2);
    arrow.closeSubpath();
    p.setPen(QPen(colour.darker(150), 0.8));
    p.setBrush(colour);
    p.drawPath(arrow);
}

void DrawWords(QPainter& p, const QString& words, QColor colour, QRectF area) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setItalic(true);
    font.setPixelSize(17);
    while (QFontMetricsF(font).horizontalAdvance(words) > area.width() && font.pixelSize() > 9) {
        font.setPixelSize(font.pixelSize() - 1);
    }
    p.setFont(font);
    // A soft light edge under the words keeps them readable on light and dark buttons alike.
    p.setPen(QColor(255, 255, 255, 140));
    p.drawText(area.translated(0.6, 0.8), Qt::AlignVCenter | Qt::AlignLeft, words);
    p.setPen(colour);
    p.drawText(area, Qt::AlignVCenter | Qt::AlignLeft, words);
}

struct Button {
    const char* file;
    int height;
    QColor colour;
    bool unpack;  // a box with an arrow; otherwise a ZIP box
};

// The buttons' words in each language, as the translations word the buttons' names
// (res/translations): English in FILE.png, the others in FILE-LANGUAGE.png.
struct Wording {
    const char* language;
    const char* words[4];
};

void DrawButton(const QDir& out, const QString& stem, const Button& b, const QString& words) {
    for (int scale : {1, 2}) {
        const QString name =
            stem + (scale == 2 ? QStringLiteral("@2x.png") : QStringLiteral(".png"));
        Save(out.filePath(name), 229, b.height, scale, [&b, &words](QPainter& p) {
            const double h = b.height;
            if (b.unpack) {
                DrawBox(p, QRectF(15, 0, h, h), false);
                DrawArrow(p, 26, 1, h * 0.62, 5.5, b.colour);
            } else {
                DrawBox(p, QRectF(4, 0, h, h), true);
            }
            const double wordsLeft = b.unpack ? h + 20 : h + 12;
            DrawWords(p, words, b.colour, QRectF(wordsLeft, 0, 229 - wordsLeft - 2, h));
        });
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    QGuiApplication application(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));

    for (int size : {16, 32, 48, 64, 128, 256}) {
        Save(out.filePath(QStringLiteral("emblem-%1.png").arg(size)), size, size, 1,
             [size](QPainter& p) { DrawBox(p, QRectF(0, 0, size, size), false); });
    }

    // The tip's picture of an archive file: the emblem, small.
    for (int scale : {1, 2}) {
        Save(out.filePath(scale == 2 ? QStringLiteral("tip@2x.png") : QStringLiteral("tip.png")),
             32, 32, scale, [](QPainter& p) { DrawBox(p, QRectF(0, 0, 32, 32), false); });
    }

    const Button buttons[] = {
        {"unpack-zip", 35, QColor(0x2e, 0x8b, 0x3a), true},
        {"unpack-rar", 35, QColor(0xe0, 0x7b, 0x00), true},
        {"zip-file", 36, QColor(0x24, 0x57, 0xc5), false},
        {"zip-folder", 36, QColor(0xc6, 0x28, 0x28), false},
    };
    const Wording wordings[] = {
        {"",
         {"Unpack ZIP file", "Unpack RAR file", "Create ZIP from file", "Create ZIP from folder"}},
        {"de",
         {"ZIP-Datei entpacken", "RAR-Datei entpacken", "ZIP aus Datei erstellen",
          "ZIP aus Ordner erstellen"}},
        {"ru", {"Распаковать ZIP", "Распаковать RAR", "ZIP из файла", "ZIP из папки"}},
    };
    for (const Wording& wording : wordings) {
        for (std::size_t i = 0; i < std::size(buttons); ++i) {
            QString stem = QString::fromLatin1(buttons[i].file);
            if (*wording.language) stem += QStringLiteral("-") + QLatin1String(wording.language);
            DrawButton(out, stem, buttons[i], QString::fromUtf8(wording.words[i]));
        }
    }
    return 0;
}
