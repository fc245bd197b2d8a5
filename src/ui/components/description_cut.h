#pragma once

#include <QFont>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// An expandable description: measures the text in its font and width and, when it
// needs more than `maxLines` lines, cuts it so that the cut text, "… " and the
// "show more" link fit in those lines. Expanded, the whole text is followed by a
// space and the "show less" link. The two forms are styled text with the link
// as an anchor whose address is "toggle".
class DescriptionCut : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY inputChanged)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY inputChanged)
    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY inputChanged)
    Q_PROPERTY(int maxLines READ maxLines WRITE setMaxLines NOTIFY inputChanged)
    Q_PROPERTY(QString moreLink READ moreLink WRITE setMoreLink NOTIFY inputChanged)
    Q_PROPERTY(QString lessLink READ lessLink WRITE setLessLink NOTIFY inputChanged)
    Q_PROPERTY(bool overflows READ overflows NOTIFY inputChanged)
    Q_PROPERTY(QString collapsedHtml READ collapsedHtml NOTIFY inputChanged)
    Q_PROPERTY(QString expandedHtml READ expandedHtml NOTIFY inputChanged)

public:
    using QObject::QObject;

    // The lines the text takes when wrapped at word boundaries (or anywhere in a
    // word longer than the width) within `width`.
    static int lineCount(const QString &text, const QFont &font, double width);
    // The longest start of the text that, followed by `tail`, fits in `maxLines`;
    // the whole text when it fits by itself.
    static QString cut(const QString &text, const QString &tail, const QFont &font, double width,
                       int maxLines);

    QString text() const { return m_text; }
    void setText(const QString &text);
    QFont font() const { return m_font; }
    void setFont(const QFont &font);
    double width() const { return m_width; }
    void setWidth(double width);
    int maxLines() const { return m_maxLines; }
    void setMaxLines(int maxLines);
    QString moreLink() const { return m_moreLink; }
    void setMoreLink(const QString &link);
    QString lessLink() const { return m_lessLink; }
    void setLessLink(const QString &link);

    bool overflows() const;
    QString collapsedHtml() const;
    QString expandedHtml() const;

signals:
    void inputChanged();

private:
    QString m_text;
    QFont m_font;
    double m_width = 0;
    int m_maxLines = 8;
    QString m_moreLink;
    QString m_lessLink;
};
