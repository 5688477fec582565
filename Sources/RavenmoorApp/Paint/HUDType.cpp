/*
 * Finds the font folder, registers the six bundled font files with Qt's font database once per
 * process, and records the family names in a Faces value. Each font builder takes Faces and falls
 * back to system fonts when registration did not fully succeed. Every size passes through
 * qtPointSize, which converts to Qt point sizes for the screen's logical DPI. setFontFolder only
 * has an effect if it is called before the first faces() call in a GUI application. Wordmark lays
 * out and draws the name in two colours.
 */
#include "RavenmoorApp/Paint/HUDType.hpp"


#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "RavenmoorApp/Paint/Palette.hpp"

#ifndef BRIMWELL_FONT_DIR
// An empty default when the build does not define a font folder.
#define BRIMWELL_FONT_DIR ""
#endif

namespace brimwell {
namespace {

// The override set by setFontFolder. An empty string means there is no override.
QString& folderOverride() {
    static QString folder;
    return folder;
}

QString firstFamily(int id) {
    // A negative id means the font failed to load, which yields an empty family.
    if (id < 0) return {};
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    return families.isEmpty() ? QString() : families.first();
}

// The face's own weight and style name, so Qt picks the shipped face rather than
// synthesising a bolder or lighter one from a neighbour.
struct ChakraFace {
    QFont::Weight weight;
    const char* style;
};

ChakraFace chakraFace(QFont::Weight weight) {
    // Rounds down to the nearest shipped weight. ExtraBold or Black gives Bold, and anything below
    // Medium, such as Light, gives Regular.
    if (weight >= QFont::Bold) return {QFont::Bold, "Bold"};
    if (weight >= QFont::DemiBold) return {QFont::DemiBold, "SemiBold"};
    if (weight >= QFont::Medium) return {QFont::Medium, "Medium"};
    return {QFont::Normal, "Regular"};
}

QFont sized(QFont font, double size) {
    font.setPointSizeF(HUDType::qtPointSize(size));
    return font;
}

} // namespace

// Base names only; registerFaces appends ".ttf".
const std::array<const char*, 6> HUDType::fileNames{
    "Michroma-Regular",  "ChakraPetch-Regular",  "ChakraPetch-Medium",
    "ChakraPetch-SemiBold", "ChakraPetch-Bold", "ShareTechMono-Regular",
};

HUDType::Faces HUDType::registerFaces(const QString& folder) {
    Faces faces;
    faces.registered = true;
    const QDir dir(folder);
    for (const char* name : fileNames) {
        const QString path = dir.filePath(QString::fromLatin1(name) + ".ttf");
        // A missing file gets -1 without the database being asked.
        const int id = QFileInfo(path).isFile() ? QFontDatabase::addApplicationFont(path) : -1;
        if (id < 0) {
            // Any missing or failed file marks the set as unregistered, but the loop goes on so
            // the other files still load.
            faces.registered = false;
            continue;
        }
        const QString family = firstFamily(id);
        const QString file = QString::fromLatin1(name);
        // Only three files set a family. The Medium, SemiBold and Bold files share the Chakra
        // family and are told apart by weight and style name.
        if (file == "Michroma-Regular") faces.displayFamily = family;
        else if (file == "ChakraPetch-Regular") faces.chakraFamily = family;
        else if (file == "ShareTechMono-Regular") faces.monoFamily = family;
    }
    // The set counts as registered only if all three families are known.
    if (faces.displayFamily.isEmpty() || faces.chakraFamily.isEmpty() || faces.monoFamily.isEmpty()) {
        faces.registered = false;
    }
    return faces;
}

QString HUDType::fontFolder() {
    // The order is: the override, then the compile-time folder when there is no application, then
    // a search beside the executable.
    if (!folderOverride().isEmpty()) return folderOverride();
    if (!QCoreApplication::instance()) return QString::fromUtf8(BRIMWELL_FONT_DIR);
    return fontFolderFor(QCoreApplication::applicationDirPath());
}

QString HUDType::fontFolderFor(const QString& executableDir) {
    const QDir exe(executableDir);
    // The "../Resources/Fonts" path is tried before "Resources/Fonts", and the first existing
    // directory wins. cleanPath collapses the "..".
    for (const char* relative : {"../Resources/Fonts", "Resources/Fonts"}) {
        const QString candidate = QDir::cleanPath(exe.filePath(QString::fromLatin1(relative)));
        if (QFileInfo(candidate).isDir()) return candidate;
    }
    return QString::fromUtf8(BRIMWELL_FONT_DIR);
}

void HUDType::setFontFolder(const QString& folder) { folderOverride() = folder; }

const HUDType::Faces& HUDType::faces() {
    // The font database needs a GUI application; asked before there is one, answer with the
    // system fonts without spending the process's one registration.
    static const Faces none;
    // Without a QGuiApplication, whether there is no application or only a core one, the answer
    // has registered false, so every builder falls back to system fonts.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return none;
    // A function-local static is initialised once. Later calls to setFontFolder therefore do not
    // change the faces in use.
    static const Faces faces = registerFaces(fontFolder());
    return faces;
}

QString HUDType::chakra(QFont::Weight weight) {
    // For example, QFont::Bold gives "ChakraPetch-Bold", the same name as its font file.
    return QStringLiteral("ChakraPetch-") + QString::fromLatin1(chakraFace(weight).style);
}

QFont HUDType::chakraFont(const Faces& faces, double size, QFont::Weight weight) {
    // The fallback passes on the requested weight unrounded.
    if (!faces.registered) {
        QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        font.setWeight(weight);
        return sized(font, size);
    }
    const ChakraFace face = chakraFace(weight);
    QFont font(faces.chakraFamily);
    font.setWeight(face.weight);
    // The style name selects the shipped file for that weight.
    font.setStyleName(QString::fromLatin1(face.style));
    return sized(font, size);
}

QFont HUDType::monoFont(const Faces& faces, double size) {
    if (!faces.registered) {
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setStyleHint(QFont::Monospace);
        font.setWeight(QFont::Medium);
        return sized(font, size);
    }
    return sized(QFont(faces.monoFamily), size);
}

QFont HUDType::displayFont(const Faces& faces, double size) {
    if (!faces.registered) {
        QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        font.setWeight(QFont::DemiBold);
        return sized(font, size);
    }
    return sized(QFont(faces.displayFamily), size);
}

// Converts a size meant at the screen's logical DPI into Qt points. At 96 dpi, 12 becomes 9; at 72
// dpi it is unchanged. It uses 96 without a GUI application, without a screen, or when the
// reported DPI is not positive.
double HUDType::qtPointSize(double size) {
    double dpi = 96;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            if (screen->logicalDotsPerInchY() > 0) dpi = screen->logicalDotsPerInchY();
        }
    }
    return size * 72.0 / dpi;
}

QFont Typo::eyebrow() {
    // Built on the first call and reused after that, so it keeps the faces and DPI of that moment.
    static const QFont font = HUDType::chakraFont(11, QFont::Bold);
    return font;
}

QFont Wordmark::font(double size) {
    QFont font = HUDType::displayFont(size);
    // Spacing is a fifth of the size, so size 20 adds 4 points after each letter.
    font.setLetterSpacing(QFont::AbsoluteSpacing, size * 0.2);
    return font;
}

QSizeF Wordmark::size(double size) {
    const QFontMetricsF metrics(font(size));
    return {metrics.horizontalAdvance(QStringLiteral("BRIMWELL")), metrics.height()};
}

void Wordmark::paint(QPainter& painter, const QRectF& rect, double size, Appearance appearance) {
    painter.save();
    const QFont f = font(size);
    const QFontMetricsF metrics(f, painter.device());
    painter.setFont(f);
    // Centres the glyphs vertically. For example, ascent 16, descent 4 and a centre at y 50 give a
    // baseline at 56.
    const double baseline = rect.center().y() + (metrics.ascent() - metrics.descent()) / 2;
    const QString brim = QStringLiteral("BRIM");
    painter.setPen(Palette::ink(appearance));
    painter.drawText(QPointF(rect.left(), baseline), brim);
    painter.setPen(Palette::cyan(appearance));
    // WELL starts at BRIM's advance, so the two colours read as one word.
    painter.drawText(QPointF(rect.left() + metrics.horizontalAdvance(brim), baseline), QStringLiteral("WELL"));
    painter.restore();
}

} // namespace brimwell
