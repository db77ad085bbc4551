#pragma once

#include <QMetaType>
#include <QString>

// A multi-density image: one address for each of 160, 240 and 320 dpi. An empty source, or the text
// "(Inexistente)", names no image.
class ImageSource {
public:
    // The text of a row that is shown without any image, not even the list's placeholder.
    static inline const QString kNoImage = QStringLiteral("(Inexistente)");

    ImageSource() = default;
    ImageSource(QString at160, QString at240, QString at320)
        : m_at160(std::move(at160)), m_at240(std::move(at240)), m_at320(std::move(at320)) {}
    // The same text at every density (an application image, or a text that names no image).
    static ImageSource fromText(const QString& text) { return ImageSource(text, text, text); }

    bool isEmpty() const { return m_at160.isEmpty(); }
    // Whether this is the text that says there is no image at all.
    bool isNoImage() const { return m_at160 == kNoImage; }
    QString at160() const { return m_at160; }
    QString at240() const { return m_at240; }
    QString at320() const { return m_at320; }
    // The address that matches a screen of dpi dots per inch (the nearest density at or below).
    QString forDensity(double dpi) const;

    bool operator==(const ImageSource&) const = default;

private:
    QString m_at160;
    QString m_at240;
    QString m_at320;
};
Q_DECLARE_METATYPE(ImageSource)
