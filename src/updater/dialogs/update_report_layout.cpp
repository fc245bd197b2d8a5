/*
 * Computes the report dialog's sizes from the window's and copies its text to the clipboard.
 */
#include "updater/dialogs/update_report_layout.h"

#include <QClipboard>
#include <QGuiApplication>

int UpdateReportLayout::actionsWidth(int windowWidth)
{
    const int available = windowWidth - 48;
    return available > 0 && available < 292 ? available : 292;
}

bool UpdateReportLayout::stacked(int actionsWidth)
{
    return actionsWidth < 280;
}

int UpdateReportLayout::buttonWidth(int actionsWidth)
{
    // A window 328 wide leaves 280, so two buttons of 134 share a row; at 327 the 279 left makes
    // them stack.
    return stacked(actionsWidth) ? actionsWidth : (actionsWidth - gap) / 2;
}

int UpdateReportLayout::detailsMaxHeight(int windowHeight)
{
    return windowHeight >= 600 ? 240 : 96;
}

void UpdateReportLayout::copy(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
}
