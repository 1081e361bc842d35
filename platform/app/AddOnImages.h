// The add-on images instantiate_object may resolve classes in.
#ifndef VANTORA_APP_ADD_ON_IMAGES_H
#define VANTORA_APP_ADD_ON_IMAGES_H

namespace vantora::app {

// The image of the add-on whose exported ADD_ON_SIGNATURE is `signature`:
// one the host registered, else the first *.so on VANTORA_ADDON_PATH
// (colon-separated folders, files in name order) that carries it, which
// then stays loaded. Null when there is none.
void* find_add_on_image(const char* signature);

} // namespace vantora::app

#endif
