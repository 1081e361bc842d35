// State of each thread that is made on its first use, in place of a
// thread_local object with a destructor: the C library registers such an
// object's destructor at its first use, and when memory is short then it
// ends the whole process. Here the registration is a key made once, and a
// thread's first use that finds no memory just fails.
#ifndef VANTORA_INTERNAL_THREAD_LOCAL_H
#define VANTORA_INTERNAL_THREAD_LOCAL_H

#include <pthread.h>

#include <new>

namespace vantora {

template <typename T>
class CThreadLocal {
public:
	// Meant as a function's static, which lives until the process ends.
	CThreadLocal() :
		fMade(pthread_key_create(&fKey, &Destroy) == 0)
	{
	}
	CThreadLocal(const CThreadLocal&) = delete;
	CThreadLocal& operator=(const CThreadLocal&) = delete;

	// This thread's, or nullptr when memory is short.
	T* Get() noexcept
	{
		if (!fMade)
			return nullptr;
		if (void* held = pthread_getspecific(fKey))
			return static_cast<T*>(held);
		T* made = new (std::nothrow) T();
		if (made != nullptr && pthread_setspecific(fKey, made) != 0) {
			delete made;
			made = nullptr;
		}
		return made;
	}

private:
	static void Destroy(void* held) { delete static_cast<T*>(held); }

	pthread_key_t fKey;
	bool fMade;
};

} // namespace vantora

#endif
