// Landmark detector lifecycle: the shape model buffer and the face slots.
#include "landmark/QRXLandMarkDetect.h"

#include <cstring>

#include "landmark/ShapeModelLayout.h"
#include "platform/LogTags.h"
#include "platform/WorkingMemory.h"

CQRXLandMarkDetect::CQRXLandMarkDetect() : shapeModel(), modelData(nullptr) {
    std::memset(&shapeModel, 0, sizeof(shapeModel));
    std::memset(faceStates, 0, sizeof(faceStates));
}

CQRXLandMarkDetect::~CQRXLandMarkDetect() {
    if (modelData != nullptr) lumetra::workingFree(modelData);
}

int CQRXLandMarkDetect::Init() {
    if (modelData != nullptr) {
        lumetra::workingFree(modelData);
        modelData = nullptr;
        std::memset(&shapeModel, 0, sizeof(shapeModel));
    }
    modelData = static_cast<uint8_t*>(lumetra::workingMalloc(lumetra::kUnpackedModelBytes));
    if (modelData == nullptr) {
        __android_log_print(lumetra::kLogError, lumetra::kModelLogTag, "%s-%d:malloc failed \n", "Init", 55);
        return 2;
    }
    if (lumetra::unpackLandMarkModel(modelData, &shapeModel) == 0) return 0;
    lumetra::workingFree(modelData);
    modelData = nullptr;
    __android_log_print(lumetra::kLogError, lumetra::kModelLogTag, "%s-%d:Load shape data failed \n", "Init", 67);
    return 100;
}
