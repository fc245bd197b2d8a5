#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class ChatMessageRepository;

// The whole text of one message, read from the cache by its id when a person
// asks for it ("Show more", "Copy"): the lists hold only the start of a
// message, so a long one is read whole here and nowhere else. While it loads,
// and when the message is no longer cached, it stands for the start the bubble
// was given.
class WholeMessageText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString messageId READ messageId WRITE setMessageId NOTIFY messageIdChanged)
    // What the bubble holds of the message.
    Q_PROPERTY(QString shown READ shown WRITE setShown NOTIFY shownChanged)
    // The text in pieces (ChatMessageText::pieces): the whole once loaded, the shown start before.
    Q_PROPERTY(QStringList pieces READ pieces NOTIFY piecesChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY piecesChanged)

public:
    explicit WholeMessageText(QObject *parent = nullptr);
    WholeMessageText(ChatMessageRepository &messages, QObject *parent = nullptr);

    QString messageId() const { return m_messageId; }
    void setMessageId(const QString &id);
    QString shown() const { return m_shown; }
    void setShown(const QString &shown);
    QStringList pieces() const;
    bool loaded() const { return m_loaded; }

    // Writes the whole text to the clipboard once it is read, then emits copied.
    Q_INVOKABLE void copy();

signals:
    void messageIdChanged();
    void shownChanged();
    void piecesChanged();
    void copied();

private:
    QCoro::Task<> load(QString id);
    void copyNow();

    ChatMessageRepository *m_messages;
    QString m_messageId;
    QString m_shown;
    QString m_whole;
    bool m_loaded = false;
    bool m_copyWhenLoaded = false;
};
