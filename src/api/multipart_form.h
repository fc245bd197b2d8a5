#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// A multipart/form-data body: text fields and file parts, in the order added.
class MultipartForm {
public:
    struct Field {
        QString name;
        QString value;
    };
    struct File {
        QString field;
        QString fileName;
        QByteArray content;
        QByteArray contentType;
    };

    void addField(const QString &name, const QString &value);
    void addFile(const QString &field, const QString &fileName, QByteArray content);
    // Reads the file at once and names the part after the path's last segment;
    // an unreadable file throws here, before any request exists.
    void addFileFromPath(const QString &field, const QString &path);

    const QList<Field> &fields() const { return m_fields; }
    const QList<File> &files() const { return m_files; }

    // The file name as it goes into a part header's quoted string: backslash
    // and quote escaped, CR and LF percent-encoded, so a name cannot end the
    // header or add parameters.
    static QByteArray quotedFileName(const QString &fileName);

private:
    QList<Field> m_fields;
    QList<File> m_files;
};
