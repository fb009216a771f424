#include "app/graphics_warm_up.h"

#include <QLoggingCategory>
#include <QOpenGLContext>
#include <QThread>

Q_LOGGING_CATEGORY(lcGraphicsWarmUp, "GraphicsWarmUp")

namespace vestrana {

namespace {

// The scene graph draws with OpenGL unless told otherwise; someone who chose
// the software renderer (a broken driver, say) gets no driver loaded here.
bool sceneGraphUsesOpenGL()
{
    const QByteArray backend = qgetenv("QT_QUICK_BACKEND");
    if (!backend.isEmpty() && backend != "rhi")
        return false;
    const QByteArray api = qgetenv("QSG_RHI_BACKEND");
    return api.isEmpty() || api == "opengl" || api == "gl";
}

} // namespace

GraphicsWarmUp::GraphicsWarmUp(const QString &platformName)
{
    if (platformName != QLatin1String("xcb") || !sceneGraphUsesOpenGL()
        || qEnvironmentVariableIntValue("VESTRANA_NO_GRAPHICS_WARM_UP") == 1)
        return;
    m_thread.reset(QThread::create([] {
        // The render thread asks the same question and makes the same kind of
        // context later; both answers are cached by Qt and the driver stays mapped.
        if (!QOpenGLContext::supportsThreadedOpenGL()) {
            qCDebug(lcGraphicsWarmUp) << "No threaded OpenGL; nothing to load ahead";
            return;
        }
        QOpenGLContext context;
        if (!context.create())
            qCDebug(lcGraphicsWarmUp) << "No OpenGL context could be made ahead";
    }));
    m_thread->setObjectName(QStringLiteral("graphics warm-up"));
    m_thread->start();
}

GraphicsWarmUp::~GraphicsWarmUp()
{
    finish();
}

void GraphicsWarmUp::finish()
{
    if (!m_thread)
        return;
    m_thread->wait();
    m_thread.reset();
}

} // namespace vestrana
