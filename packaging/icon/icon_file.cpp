// Writes the window icon (an XPM) as the PNG the desktop's icon theme wants,
// or as the Windows icon (.ico) the executable and its shortcut show, so all
// of them come from the one picture the window uses.
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QtEndian>
#include <cstdio>

namespace {

void put16(QByteArray &out, quint16 v)
{
    v = qToLittleEndian(v);
    out.append(reinterpret_cast<const char *>(&v), 2);
}

void put32(QByteArray &out, quint32 v)
{
    v = qToLittleEndian(v);
    out.append(reinterpret_cast<const char *>(&v), 4);
}

// One icon image as Windows stores it: a 32-bit DIB of twice the height,
// the colour rows bottom up, then the 1-bit mask that older readers use.
QByteArray dibEntry(const QImage &picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    const int w = image.width(), h = image.height();
    const int maskStride = ((w + 31) / 32) * 4;
    QByteArray out;
    put32(out, 40);
    put32(out, quint32(w));
    put32(out, quint32(2 * h));
    put16(out, 1);  // planes
    put16(out, 32); // bits per pixel
    put32(out, 0);  // BI_RGB
    put32(out, quint32(4 * w * h + maskStride * h));
    for (int i = 0; i < 4; ++i)
        put32(out, 0); // resolution and palette: unused
    for (int y = h - 1; y >= 0; --y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb p = row[x];
            const char bgra[4] = {char(qBlue(p)), char(qGreen(p)), char(qRed(p)), char(qAlpha(p))};
            out.append(bgra, 4);
        }
    }
    for (int y = h - 1; y >= 0; --y) {
        QByteArray mask(maskStride, '\0');
        const QRgb *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < w; ++x)
            if (qAlpha(row[x]) == 0) // transparent
                mask[x / 8] = char(mask[x / 8] | (0x80 >> (x % 8)));
        out += mask;
    }
    return out;
}

// The picture at its own size and at the sizes Explorer and the Start menu
// ask for most (16 in lists, 48 in large icons).
QByteArray icoFile(const QImage &picture)
{
    QList<QImage> images;
    for (int size : {16, 32, 48})
        images << (picture.width() == size ? picture
                                           : picture.scaled(size, size, Qt::IgnoreAspectRatio,
                                                            Qt::SmoothTransformation));
    QList<QByteArray> entries;
    for (const QImage &image : images)
        entries << dibEntry(image);
    QByteArray out;
    put16(out, 0);
    put16(out, 1); // an icon, not a cursor
    put16(out, quint16(images.size()));
    quint32 offset = 6 + 16 * quint32(images.size());
    for (int i = 0; i < images.size(); ++i) {
        out.append(char(images[i].width() & 0xFF));
        out.append(char(images[i].height() & 0xFF));
        out.append('\0'); // no palette
        out.append('\0');
        put16(out, 1);
        put16(out, 32);
        put32(out, quint32(entries[i].size()));
        put32(out, offset);
        offset += quint32(entries[i].size());
    }
    for (const QByteArray &entry : entries)
        out += entry;
    return out;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s in.xpm out.png|out.ico\n", argv[0]);
        return 2;
    }
    const QImage icon(QString::fromLocal8Bit(argv[1]));
    const QString target = QString::fromLocal8Bit(argv[2]);
    bool written = false;
    if (!icon.isNull()) {
        if (target.endsWith(QLatin1String(".ico"), Qt::CaseInsensitive)) {
            QFile file(target);
            written = file.open(QIODevice::WriteOnly) && file.write(icoFile(icon)) >= 0 && file.flush();
        } else {
            written = icon.save(target, "PNG");
        }
    }
    if (!written) {
        std::fprintf(stderr, "%s: cannot convert %s to %s\n", argv[0], argv[1], argv[2]);
        return 1;
    }
    return 0;
}
