/*
 * Keeps the one controller in a static shared by all slot instances, and tells each living
 * instance when it changes.
 */
#include "updater/dialogs/updater_slot.h"

#include "i18n/translation_provider.h"
#include "updater/dialogs/translated_update_texts.h"

#include <QQmlEngine>

namespace {

QPointer<DesktopUpdaterController> &heldController()
{
    static QPointer<DesktopUpdaterController> controller;
    return controller;
}

QList<QPointer<UpdaterSlot>> &allSlots()
{
    static QList<QPointer<UpdaterSlot>> instances;
    return instances;
}

} // namespace

UpdaterSlot::UpdaterSlot(QObject *parent)
    : QObject(parent)
{
    // Entries are never removed; a destroyed slot's pointer turns null and is skipped when
    // signalling.
    allSlots().append(this);
}

UpdaterSlot &UpdaterSlot::instance()
{
    static UpdaterSlot slot;
    return slot;
}

UpdaterSlot *UpdaterSlot::create(QQmlEngine *, QJSEngine *)
{
    // Without this the QML engine would own the returned object and try to delete a static one.
    QQmlEngine::setObjectOwnership(&instance(), QQmlEngine::CppOwnership);
    return &instance();
}

DesktopUpdaterController *UpdaterSlot::controller()
{
    return heldController().data();
}

QObject *UpdaterSlot::controllerObject() const
{
    return heldController().data();
}

void UpdaterSlot::setController(DesktopUpdaterController *controller)
{
    if (heldController() == controller)
        return;
    // Stored before the signals go out, so a slot read in response already gives the new
    // controller. As the context of the connection below, the controller also ends it when
    // destroyed, so the captured pointer cannot dangle.
    heldController() = controller;
    // The dialogs speak the client's language, whichever it becomes.
    if (controller)
        connect(&TranslationProvider::instance(), &TranslationProvider::translationsChanged, controller,
                [controller] { controller->setLocalization(translatedUpdateTexts()); });
    for (const QPointer<UpdaterSlot> &slot : allSlots()) {
        if (slot)
            emit slot->controllerChanged();
    }
}
