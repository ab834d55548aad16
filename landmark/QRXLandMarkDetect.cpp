// Landmark detector lifecycle: the shape model buffer and the face slots.
#include "landmark/QRXLandMarkDetect.h"

#include <cstring>

#include "landmark/ShapeModelUnpack.h"
#include "platform/LogTags.h"
#include "platform/WorkingMemory.h"

CQRXLandMarkDetect::CQRXLandMarkDetect() : shapeModel(), modelData(nullptr) {
    std::memset(&shapeModel, 0, sizeof(shapeModel));
    std::memset(faceStates, 0, sizeof(faceStates));
}

CQRXLandMarkDetect::~CQRXLandMarkDetect() { lumetra::WorkingBlock::heldIn(modelData).reset(); }

int CQRXLandMarkDetect::Init() {
    if (modelData != nullptr) {
        lumetra::WorkingBlock::heldIn(modelData).reset();
        std::memset(&shapeModel, 0, sizeof(shapeModel));
    }
    lumetra::WorkingBlock model(lumetra::kUnpackedModelBytes);
    if (!model) {
        __android_log_print(lumetra::kLogError, lumetra::kModelLogTag, "%s-%d:malloc failed \n", "Init", 55);
        return 2;
    }
    if (lumetra::unpackLandMarkModel(model.get(), &shapeModel) != 0) {
        __android_log_print(lumetra::kLogError, lumetra::kModelLogTag, "%s-%d:Load shape data failed \n", "Init", 67);
        return 100;  // the buffer is freed on the way out; shapeModel was not written
    }
    modelData = model.release();
    return 0;
}
