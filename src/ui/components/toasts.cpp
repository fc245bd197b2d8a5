/*
 * Keeps the toasts and the bottom clearance for the whole process, so C++ code and QML act on one
 * object. show() appends a row with a fresh id, by which a timer or a caller later removes it
 * through dismiss(). Changes to the rows sit between the model's begin and end calls, and
 * countChanged follows them. Clearance claims are kept apart from the rows, one per owner, and
 * reduced to the tallest.
 */
#include "ui/components/toasts.h"

#include "i18n/api_error_code.h"
#include "i18n/server_error_texts.h"

#include <QQmlEngine>
#include <QTimer>

#include <algorithm>

Toasts::Toasts(QObject *parent)
    : QAbstractListModel(parent)
{
}

Toasts &Toasts::instance()
{
    static Toasts toasts;
    return toasts;
}

Toasts *Toasts::create(QQmlEngine *, QJSEngine *)
{
    Toasts *toasts = &instance();
    // The instance is a static, so the QML engine must not delete it at teardown.
    QQmlEngine::setObjectOwnership(toasts, QQmlEngine::CppOwnership);
    return toasts;
}

int Toasts::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_toasts.size());
}

QVariant Toasts::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const Toast &toast = m_toasts.at(index.row());
    switch (role) {
    case ToastIdRole:
        return toast.id;
    case KindRole:
        return toast.kind;
    case Qt::DisplayRole:
    case TextRole:
        return toast.text;
    case FilledRole:
        return toast.filled;
    case DurationRole:
        return toast.durationMs;
    default:
        return {};
    }
}

QHash<int, QByteArray> Toasts::roleNames() const
{
    return {{ToastIdRole, "toastId"},
            {KindRole, "kind"},
            {TextRole, "text"},
            {FilledRole, "filled"},
            {DurationRole, "durationMs"}};
}

int Toasts::show(Kind kind, const QString &text, int durationMs, bool filled)
{
    const int id = m_nextId++;
    const int row = static_cast<int>(m_toasts.size());
    beginInsertRows({}, row, row);
    // A negative duration is stored as 0 and, like 0, starts no timer.
    m_toasts.append({id, kind, text, filled, qMax(0, durationMs)});
    endInsertRows();
    emit countChanged();
    if (durationMs > 0) {
        // The timer keeps the id, not the row, because rows shift: with toasts 1 and 2, dismissing
        // 1 moves 2 from row 1 to row 0. If the toast is already gone, dismiss() finds no match
        // and does nothing.
        QTimer::singleShot(durationMs, this, [this, id] { dismiss(id); });
    }
    return id;
}

void Toasts::dismiss(int toastId)
{
    for (int row = 0; row < m_toasts.size(); ++row) {
        if (m_toasts.at(row).id == toastId) {
            beginRemoveRows({}, row, row);
            m_toasts.removeAt(row);
            endRemoveRows();
            emit countChanged();
            return;
        }
    }
}

void Toasts::clear()
{
    if (m_toasts.isEmpty()) {
        return;
    }
    beginRemoveRows({}, 0, static_cast<int>(m_toasts.size()) - 1);
    m_toasts.clear();
    endRemoveRows();
    emit countChanged();
}

int Toasts::showApiError(const QVariant &error)
{
    return show(Error, getServerErrorTranslation(apiErrorCode(error)), apiErrorDurationMs, true);
}

void Toasts::claimBottomClearance(const QObject *owner, qreal height)
{
    m_clearanceClaims.insert(owner, std::max<qreal>(0, height));
    updateBottomClearance();
}

void Toasts::releaseBottomClearance(const QObject *owner)
{
    if (m_clearanceClaims.remove(owner)) {
        updateBottomClearance();
    }
}

// Claims of 60 and 48 give 60; releasing the 60 gives 48, while releasing the 48 instead changes
// nothing and emits no signal.
void Toasts::updateBottomClearance()
{
    qreal tallest = 0;
    for (const qreal height : std::as_const(m_clearanceClaims)) {
        tallest = std::max(tallest, height);
    }
    if (tallest == m_bottomClearance) {
        return;
    }
    m_bottomClearance = tallest;
    emit bottomClearanceChanged();
}
