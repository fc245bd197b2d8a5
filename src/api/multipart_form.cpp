/*
 * Collects form parts in memory and escapes file names for the part headers. Files given by path
 * are read whole and then take the same route as in-memory content, so both get their type the
 * same way.
 */
#include "api/multipart_form.h"

#include "core/failures.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>

void MultipartForm::addField(const QString &name, const QString &value)
{
    m_fields.append({name, value});
}

void MultipartForm::addFile(const QString &field, const QString &fileName, QByteArray content)
{
    // The type must be detected before the content is moved away on the next line.
    const QByteArray type = QMimeDatabase().mimeTypeForFileNameAndData(fileName, content).name().toLatin1();
    m_files.append({field, fileName, std::move(content), type});
}

void MultipartForm::addFileFromPath(const QString &field, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot open file, path = '%1' (%2)").arg(path, file.errorString()));
    addFile(field, QFileInfo(path).fileName(), file.readAll());
}

QByteArray MultipartForm::quotedFileName(const QString &fileName)
{
    QByteArray quoted;
    // Going byte by byte is fine in UTF-8, where bytes of multi-byte characters never equal these
    // ASCII ones; a"b becomes a\"b.
    for (const char c : fileName.toUtf8()) {
        switch (c) {
        case '\\':
            quoted += "\\\\";
            break;
        case '"':
            quoted += "\\\"";
            break;
        case '\r':
            quoted += "%0D";
            break;
        case '\n':
            quoted += "%0A";
            break;
        default:
            quoted += c;
        }
    }
    return quoted;
}
