#pragma once

#include <QColor>
#include <QPointer>
#include <QQuickTextDocument>
#include <QStringList>
#include <QSyntaxHighlighter>
#include <QtQml/qqmlregistration.h>

// Draws the mentions of the match chat's field in their colour: "@" at the
// start of a line or after a space, then one of the given user names, up to the
// end of the word. The field's text stays plain; only its drawing changes.
class MentionHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        QQuickTextDocument *textDocument READ textDocument WRITE setTextDocument NOTIFY textDocumentChanged)
    Q_PROPERTY(QStringList usernames READ usernames WRITE setUsernames NOTIFY usernamesChanged)
    Q_PROPERTY(QColor colour READ colour WRITE setColour NOTIFY colourChanged)

public:
    explicit MentionHighlighter(QObject *parent = nullptr);

    QQuickTextDocument *textDocument() const { return m_textDocument; }
    void setTextDocument(QQuickTextDocument *textDocument);
    QStringList usernames() const { return m_usernames; }
    void setUsernames(const QStringList &usernames);
    QColor colour() const { return m_colour; }
    void setColour(const QColor &colour);

signals:
    void textDocumentChanged();
    void usernamesChanged();
    void colourChanged();

protected:
    void highlightBlock(const QString &text) override;

private:
    QPointer<QQuickTextDocument> m_textDocument;
    QStringList m_usernames;
    QColor m_colour;
};
