/*
 * Carries the bridge's calls over JNI: fetch the thread's environment, look up a method or field
 * by name and signature, make the call, then turn a pending Java exception into a C++ one. Objects
 * go out through Keep, which trades the local reference for a global one, so a handle stays valid
 * across native calls and threads until Release. Local references are dropped before a throw where
 * they would otherwise be left behind.
 */
#ifdef __ANDROID__
#include "engine/platform/JniAndroidBridge.h"

#include <SDL_system.h>
#include <jni.h>

#include <string>

namespace engine {
namespace {

JNIEnv* Env() {
  auto* env = static_cast<JNIEnv*>(SDL_AndroidGetJNIEnv());
  if (!env) throw AndroidBridgeError("no JNI environment on this thread");
  return env;
}

// Clears a pending Java exception and throws its text instead.
void Check(JNIEnv* env) {
  if (!env->ExceptionCheck()) return;
  // The exception object is fetched before clearing, which would lose it, and cleared before
  // toString, since Java methods must not be called while one is pending.
  jthrowable error = env->ExceptionOccurred();
  env->ExceptionClear();
  std::string text = "Java exception";
  if (error) {
    jclass type = env->GetObjectClass(error);
    jmethodID toString = env->GetMethodID(type, "toString", "()Ljava/lang/String;");
    auto message = toString ? static_cast<jstring>(env->CallObjectMethod(error, toString)) : nullptr;
    // toString can itself throw; that second exception is dropped and the generic text stays.
    if (env->ExceptionCheck()) env->ExceptionClear();
    if (message) {
      if (const char* chars = env->GetStringUTFChars(message, nullptr)) {
        text = chars;
        env->ReleaseStringUTFChars(message, chars);
      }
      env->DeleteLocalRef(message);
    }
    env->DeleteLocalRef(type);
    env->DeleteLocalRef(error);
  }
  throw AndroidBridgeError(text);
}

jobject Object(AndroidBridge::Handle handle) { return reinterpret_cast<jobject>(handle); }

// A global reference to `local` (released), as a handle.
AndroidBridge::Handle Keep(JNIEnv* env, jobject local) {
  if (!local) return AndroidBridge::None;
  jobject global = env->NewGlobalRef(local);
  env->DeleteLocalRef(local);
  return reinterpret_cast<AndroidBridge::Handle>(global);
}

jmethodID Method(JNIEnv* env, jobject object, const char* name, const char* signature) {
  // JNI does not accept a null object in GetObjectClass, so a None handle is stopped here with the
  // method's name in the message.
  if (!object) throw AndroidBridgeError(std::string("null object for ") + name);
  jclass type = env->GetObjectClass(object);
  jmethodID method = env->GetMethodID(type, name, signature);
  env->DeleteLocalRef(type);
  Check(env);
  return method;
}

std::string JavaName(std::string_view className) {
  std::string name(className);
  // JNI wants slashes between packages: "android.os.Build$VERSION" becomes
  // "android/os/Build$VERSION", with the nested class's $ left alone.
  for (char& c : name) c = c == '.' ? '/' : c;
  return name;
}

}  // namespace

AndroidBridge::Handle JniAndroidBridge::CurrentActivity() {
  JNIEnv* env = Env();
  // SDL returns the activity as a local reference owned by the caller, which Keep consumes.
  return Keep(env, static_cast<jobject>(SDL_AndroidGetActivity()));
}

AndroidBridge::Handle JniAndroidBridge::GetSystemService(Handle context, std::string_view name) {
  JNIEnv* env = Env();
  jmethodID get = Method(env, Object(context), "getSystemService", "(Ljava/lang/String;)Ljava/lang/Object;");
  jstring serviceName = env->NewStringUTF(std::string(name).c_str());
  jobject service = env->CallObjectMethod(Object(context), get, serviceName);
  // Deleting a local reference is allowed while an exception is pending, so it comes before Check,
  // which may throw.
  env->DeleteLocalRef(serviceName);
  Check(env);
  return Keep(env, service);
}

int JniAndroidBridge::StaticInt(std::string_view className, std::string_view field) {
  JNIEnv* env = Env();
  jclass type = env->FindClass(JavaName(className).c_str());
  Check(env);
  jfieldID id = env->GetStaticFieldID(type, std::string(field).c_str(), "I");
  // Check throws when the field is missing, so the class reference has to go first.
  if (env->ExceptionCheck()) env->DeleteLocalRef(type);
  Check(env);
  const jint value = env->GetStaticIntField(type, id);
  env->DeleteLocalRef(type);
  Check(env);
  return value;
}

AndroidBridge::Handle JniAndroidBridge::FindClass(std::string_view className) {
  JNIEnv* env = Env();
  jclass type = env->FindClass(JavaName(className).c_str());
  Check(env);
  return Keep(env, type);
}

bool JniAndroidBridge::HasVibrator(Handle vibrator) {
  JNIEnv* env = Env();
  jmethodID has = Method(env, Object(vibrator), "hasVibrator", "()Z");
  const jboolean answer = env->CallBooleanMethod(Object(vibrator), has);
  Check(env);
  return answer == JNI_TRUE;
}

AndroidBridge::Handle JniAndroidBridge::CreateOneShot(Handle effectClass, std::int64_t milliseconds, int amplitude) {
  JNIEnv* env = Env();
  auto type = static_cast<jclass>(Object(effectClass));
  if (!type) throw AndroidBridgeError("no VibrationEffect class");
  jmethodID create = env->GetStaticMethodID(type, "createOneShot", "(JI)Landroid/os/VibrationEffect;");
  Check(env);
  jobject effect = env->CallStaticObjectMethod(type, create, static_cast<jlong>(milliseconds), static_cast<jint>(amplitude));
  Check(env);
  return Keep(env, effect);
}

void JniAndroidBridge::Vibrate(Handle vibrator, Handle effect) {
  JNIEnv* env = Env();
  jmethodID vibrate = Method(env, Object(vibrator), "vibrate", "(Landroid/os/VibrationEffect;)V");
  env->CallVoidMethod(Object(vibrator), vibrate, Object(effect));
  Check(env);
}

void JniAndroidBridge::VibrateFor(Handle vibrator, std::int64_t milliseconds) {
  JNIEnv* env = Env();
  jmethodID vibrate = Method(env, Object(vibrator), "vibrate", "(J)V");
  env->CallVoidMethod(Object(vibrator), vibrate, static_cast<jlong>(milliseconds));
  Check(env);
}

void JniAndroidBridge::DefaultVibration() {
  const Handle activity = CurrentActivity();
  if (activity == None) throw AndroidBridgeError("no activity");
  Handle vibrator = None;
  // Both handles belong to this method and are released on either way out. A missing vibrator
  // service leaves None, and the method then ends without vibrating or throwing.
  try {
    vibrator = GetSystemService(activity, VibratorService);
    if (vibrator != None) VibrateFor(vibrator, DefaultVibrationMilliseconds);
  } catch (...) {
    Release(vibrator);
    Release(activity);
    throw;
  }
  Release(vibrator);
  Release(activity);
}

void JniAndroidBridge::Release(Handle handle) {
  if (handle == None) return;
  // Asks SDL directly because Env() throws, and DefaultVibration calls this inside a catch block,
  // where a new exception would replace the one being passed on.
  if (auto* env = static_cast<JNIEnv*>(SDL_AndroidGetJNIEnv())) env->DeleteGlobalRef(Object(handle));
}

}  // namespace engine
#endif
