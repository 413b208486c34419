#include "util/script/ScriptEvaluator.h"

#include "util/script/CoreApplicationHost.h"
#include "util/script/ScriptWatchdog.h"
#include "util/text/AsciiText.h"

#include <QJSEngine>
#include <QJSValue>
#include <QString>

#include <algorithm>

namespace tessaro::util {

namespace {

// Runs every script and call inside try/catch, so a thrown value of any kind
// (not only Error objects) is seen as a failure, and converts the result to
// text inside the same watched run, since String() may call script code. The
// built-ins it uses are taken before any script runs, so a script that
// replaces them cannot change how results are read.
const char* const HelperSource = R"js(
(function (indirectEval, toText, apply, global) {
    function text(value) {
        return value === undefined || value === null ? '' : toText(value);
    }
    function errorText(error) {
        try { return toText(error); } catch (ignored) { return 'Error'; }
    }
    return {
        run: function (source, wantText) {
            try {
                var value = indirectEval(source);
                return [true, wantText ? text(value) : ''];
            } catch (error) {
                return [false, errorText(error)];
            }
        },
        call: function (name, args) {
            try {
                return [true, text(apply(global[name], undefined, args))];
            } catch (error) {
                return [false, errorText(error)];
            }
        }
    };
})(eval, String, Reflect.apply, this)
)js";

constexpr std::string_view TimeoutError = "Error: time limit passed";

QString toQString(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string toText(const QString& text)
{
    return text.toUtf8().toStdString();
}

} // namespace

struct ScriptEvaluator::Impl {
    // Declaration order matters: the watchdog goes first and the engine last,
    // so nothing outlives the engine it points into.
    std::unique_ptr<QJSEngine> engine;
    QJSValue runHelper;
    QJSValue callHelper;
    std::string lastError;
    std::string language = "JScript";
    std::chrono::milliseconds timeout = DefaultTimeout;
    ScriptWatchdog watchdog{[this] { engine->setInterrupted(true); }};

    struct Outcome {
        bool ok = false;
        std::string text;
    };

    Impl() { start(); }

    // A bare engine: no extensions are installed, so the global object holds
    // the ECMAScript built-ins only (no console, print, Qt, XMLHttpRequest).
    void start()
    {
        ensureCoreApplication();
        engine = std::make_unique<QJSEngine>();
        const QJSValue helpers = engine->evaluate(QString::fromLatin1(HelperSource));
        runHelper = helpers.property(QStringLiteral("run"));
        callHelper = helpers.property(QStringLiteral("call"));
    }

    void stop()
    {
        runHelper = QJSValue();
        callHelper = QJSValue();
        engine.reset();
    }

    Outcome invoke(const QJSValue& helper, const QJSValueList& arguments)
    {
        lastError.clear();
        watchdog.arm(timeout);
        const QJSValue result = helper.call(arguments);
        const bool timedOut = watchdog.disarm();
        if (timedOut) {
            engine->setInterrupted(false);
            lastError = TimeoutError;
            return {};
        }
        // Anything but the helper's [ok, text] pair means the helper itself
        // was cut short. Its value is not converted: that could run script
        // code after the watchdog is off.
        if (!result.isArray()) {
            lastError = "Error";
            return {};
        }
        const bool ok = result.property(0).toBool();
        std::string text = toText(result.property(1).toString());
        if (!ok) {
            lastError = std::move(text);
            return {};
        }
        return {true, std::move(text)};
    }

    Outcome run(std::string_view source, bool wantText)
    {
        return invoke(runHelper, {QJSValue(toQString(source)), QJSValue(wantText)});
    }
};

ScriptEvaluator::ScriptEvaluator() : impl_(std::make_unique<Impl>())
{
}
ScriptEvaluator::~ScriptEvaluator() = default;
ScriptEvaluator::ScriptEvaluator(ScriptEvaluator&&) noexcept = default;
ScriptEvaluator& ScriptEvaluator::operator=(ScriptEvaluator&&) noexcept = default;

std::string ScriptEvaluator::evaluate(std::string_view expression)
{
    return impl_->run(expression, true).text;
}

bool ScriptEvaluator::execute(std::string_view statement)
{
    return impl_->run(statement, false).ok;
}

bool ScriptEvaluator::addCode(std::string_view code)
{
    return impl_->run(code, false).ok;
}

std::string ScriptEvaluator::call(std::string_view functionName, const std::vector<std::string>& arguments)
{
    if (arguments.size() > MaxCallArguments) {
        impl_->lastError = "Error: more than seven arguments";
        return {};
    }
    QJSValue argumentArray = impl_->engine->newArray(static_cast<uint>(arguments.size()));
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        argumentArray.setProperty(static_cast<quint32>(i), QJSValue(toQString(arguments[i])));
    }
    return impl_->invoke(impl_->callHelper, {QJSValue(toQString(functionName)), argumentArray}).text;
}

void ScriptEvaluator::reset()
{
    impl_->stop();
    impl_->start();
    impl_->lastError.clear();
}

const std::string& ScriptEvaluator::lastError() const
{
    return impl_->lastError;
}

bool ScriptEvaluator::setLanguage(std::string_view name)
{
    return equalNoCase(name, "JScript") || equalNoCase(name, "JavaScript");
}

const std::string& ScriptEvaluator::language() const
{
    return impl_->language;
}

bool ScriptEvaluator::setTimeout(std::chrono::milliseconds limit)
{
    if (limit.count() <= 0) {
        return false;
    }
    impl_->timeout = limit;
    return true;
}

std::chrono::milliseconds ScriptEvaluator::timeout() const
{
    return impl_->timeout;
}

} // namespace tessaro::util
