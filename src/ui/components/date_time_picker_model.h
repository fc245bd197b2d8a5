#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The date-and-time picker's state: an allowed range of local moments, the
// chosen moment (always inside the range), the month the grid shows and the
// grid's cells. Every change that would leave the range is held at its nearer
// end, so the dialog can only hand back a moment the caller allows.
class DateTimePickerModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // "en" or "es": the language of the month and weekday names.
    Q_PROPERTY(QString locale READ locale WRITE setLocale NOTIFY localeChanged)
    Q_PROPERTY(QDateTime first READ first NOTIFY rangeChanged)
    Q_PROPERTY(QDateTime last READ last NOTIFY rangeChanged)
    Q_PROPERTY(QDateTime selected READ selected NOTIFY selectedChanged)
    Q_PROPERTY(int hour READ hour NOTIFY selectedChanged)
    Q_PROPERTY(int minute READ minute NOTIFY selectedChanged)
    // The chosen moment as "YYYY-MM-DD HH:MM", local time on a 24-hour clock.
    Q_PROPERTY(QString fieldText READ fieldText NOTIFY selectedChanged)
    Q_PROPERTY(QString headline READ headline NOTIFY headlineChanged)
    Q_PROPERTY(int shownYear READ shownYear NOTIFY shownMonthChanged)
    Q_PROPERTY(int shownMonth READ shownMonth NOTIFY shownMonthChanged)
    Q_PROPERTY(QString monthTitle READ monthTitle NOTIFY shownMonthChanged)
    Q_PROPERTY(bool canShowPrevious READ canShowPrevious NOTIFY shownMonthChanged)
    Q_PROPERTY(bool canShowNext READ canShowNext NOTIFY shownMonthChanged)
    // Monday first.
    Q_PROPERTY(QStringList weekdayNames READ weekdayNames NOTIFY localeChanged)
    // Six weeks from the Monday on or before the shown month's first day; each
    // cell a map of "day" (number), "date" ("YYYY-MM-DD"), "inMonth", "enabled"
    // (some moment of the day lies in the range), "selected" and "today".
    Q_PROPERTY(QVariantList cells READ cells NOTIFY cellsChanged)

public:
    explicit DateTimePickerModel(QObject *parent = nullptr);

    static constexpr int gridDays = 42;

    // Opens the range [now, now + rangeDays days] with `now` chosen.
    Q_INVOKABLE void start(const QDateTime &now, int rangeDays);
    // Opens the range [first, last] with `initial`, held within it, chosen. A
    // `last` before `first` is taken as `first`.
    Q_INVOKABLE void startAt(const QDateTime &initial, const QDateTime &first, const QDateTime &last);

    Q_INVOKABLE void showPreviousMonth();
    Q_INVOKABLE void showNextMonth();
    // A day of the shown month; the time of day stays, held within the range.
    Q_INVOKABLE void chooseDay(int day);
    Q_INVOKABLE void setHour(int hour);
    Q_INVOKABLE void setMinute(int minute);
    // The day ("YYYY-MM-DD") the keyboard focus moves to from the day `date`
    // by `days` (the arrows: one to the side, seven up or down): `date` itself
    // when that day lies outside the range, and the month shown follows the
    // focus. Empty for a text that is no date.
    Q_INVOKABLE QString stepFocus(const QString &date, int days);

    // A typed date in one of the forms the match forms read (ISO 8601: a date,
    // optionally "T" or a blank and a time, optionally a zone), as a local
    // moment; an invalid QDateTime for any other text.
    Q_INVOKABLE static QDateTime readTyped(const QString &text);
    static QString fieldTextOf(const QDateTime &moment);

    QString locale() const { return m_locale; }
    void setLocale(const QString &locale);
    QDateTime first() const { return m_first; }
    QDateTime last() const { return m_last; }
    QDateTime selected() const { return m_selected; }
    int hour() const { return m_selected.time().hour(); }
    int minute() const { return m_selected.time().minute(); }
    QString fieldText() const { return fieldTextOf(m_selected); }
    QString headline() const;
    int shownYear() const { return m_shownMonth.year(); }
    int shownMonth() const { return m_shownMonth.month(); }
    QString monthTitle() const;
    bool canShowPrevious() const;
    bool canShowNext() const;
    QStringList weekdayNames() const;
    QVariantList cells() const;

signals:
    void localeChanged();
    void rangeChanged();
    void selectedChanged();
    void headlineChanged();
    void shownMonthChanged();
    void cellsChanged();

private:
    void select(const QDateTime &moment);
    void showMonthOf(const QDate &date);
    QDateTime heldInRange(const QDateTime &moment) const;
    QLocale namesLocale() const;

    QString m_locale = QStringLiteral("en");
    QDateTime m_first;
    QDateTime m_last;
    QDateTime m_selected;
    // Always the first day of the shown month.
    QDate m_shownMonth;
};
